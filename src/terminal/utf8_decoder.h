// UTF-8 from the host, a byte at a time: the bytes of one character are
// held until it is whole, across blocks and passes; a byte that cannot
// continue what is held breaks it off, and the held bytes are then shown as
// they are. Only well-formed sequences make a character: overlong forms,
// surrogates and values above U+10FFFF are broken ones.
#pragma once

#include <cstdint>

#include "terminal/terminal_state.h"

enum class Utf8Step {
  Pass,    // nothing held and the byte starts no character: the caller shows it
  Held,    // the byte began or continued a character
  Done,    // the byte ended a character: value
  Broken,  // the byte does not continue the held ones: the caller shows them,
           // empties the decoder and hands the byte over again
};

Utf8Step FeedUtf8(Utf8Decoder& d, std::uint8_t byte);
inline void EmptyUtf8(Utf8Decoder& d) { d = Utf8Decoder{}; }
