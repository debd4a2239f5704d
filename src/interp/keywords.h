// Keyword recognition over tables of equal-width slots: the word is
// upper-cased, a space is put in front, and the first occurrence in the
// table gives the slot. Any beginning of a name selects it; slot 0 holds a
// placeholder no upper-cased word matches, so 0 means not found.
#pragma once

#include <string_view>

// key is the word with its leading space already in front.
int KeywordIndex(std::string_view table, int slot_width, std::string_view key);

inline constexpr std::string_view kCommandTable =
    "bad       WAIT      CONNECT   SEND      RECEIVE   SET       STATUS    DIRECTORY "
    "ERASE DEL RENAME    TYPE      RUN EXEC  REMOTE    LOG       TAKE      DEFINE    "
    "HELP  ?   MKDIR MD  RMDIR RD  CHDIR CD  AUDIO     PARMS     LINE25    QUIT EXIT "
    "DO LOCAL  ";
inline constexpr std::string_view kScriptTable =
    "bad2      INPUT     OUTPUT    PAUSE     ECHO      CLEAR     ";
inline constexpr std::string_view kQuitWords = "       LOCAL  REMOTE DISCON ALL    ";

static_assert(kCommandTable.size() == 250);
static_assert(kScriptTable.size() == 60);
static_assert(kQuitWords.size() == 35);
