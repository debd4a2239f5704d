#include "platform/program_words.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramWords, SplitsAtTheSeparatorsOnly) {
  struct Case {
    const char* text;
    const char* separators;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", " \t", {}},
      {"   ", " \t", {}},
      {"/bin/echo hi", " \t", {"/bin/echo", "hi"}},
      {"  a\tb  c\t", " \t", {"a", "b", "c"}},
      {"a\tb c", " ", {"a\tb", "c"}},  // a typed RUN line keeps its tabs inside words
      {"\"quoted words\"", " ", {"\"quoted", "words\""}},  // no shell: no quoting
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramWords(c.text, c.separators), c.words) << c.text;
}

}  // namespace
