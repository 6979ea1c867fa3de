// A word of a command line that semhost prints for a user to paste reads back as that word.
#include <gtest/gtest.h>

#include "host/common/shell_word.h"

namespace {

TEST(ShellWord, QuotesWhatTheShellWouldReadOtherwise) {
  const struct {
    const char* word;
    const char* posix;
    const char* windows;
  } cases[] = {
      {"/work/build/Module.sem", "/work/build/Module.sem", "/work/build/Module.sem"},
      {"C:\\Modules\\Module.sem", "'C:\\Modules\\Module.sem'", "C:\\Modules\\Module.sem"},
      {"odd path/it's.sem", "'odd path/it'\\''s.sem'", "\"odd path/it's.sem\""},
      {"$HOME;`x`&|<>*?\"", "'$HOME;`x`&|<>*?\"'", "\"$HOME;`x`&|<>*?\\\"\""},
      {"~/Module.sem", "'~/Module.sem'", "\"~/Module.sem\""},
      {"", "''", "\"\""},
  };
  for (const auto& c : cases) {
#if defined(_WIN32)
    EXPECT_EQ(semhost::shellWord(c.word), c.windows) << c.word;
#else
    EXPECT_EQ(semhost::shellWord(c.word), c.posix) << c.word;
#endif
  }
}

}  // namespace
