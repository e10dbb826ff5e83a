/*
 * Checks the text printed for an error and its chain of causes, from a lone message to numbered
 * lists.
 */
#include "platform/error_report.h"

#include <gtest/gtest.h>

namespace rg {
namespace {

// Messages run from outermost to innermost, so the last becomes the root and the rest wrap it in
// reverse. The list must not be empty, because back() needs an element.
Error chain(std::vector<std::string> messages) {
  Error error(messages.back());
  for (size_t i = messages.size() - 1; i-- > 0;) error = std::move(error).context(messages[i]);
  return error;
}

TEST(ErrorReport, LaysOutTheCauses) {
  struct Case {
    std::vector<std::string> chain;
    const char* text;
  };
  // A single cause has no number; several are numbered from 0, and further lines of a message
  // align with its first.
  const Case cases[] = {
      {{"No supported image backend"}, "Error: No supported image backend\n"},
      {{"Failed to read the config file `c`", "No such file or directory (os error 2)"},
       "Error: Failed to read the config file `c`\n\nCaused by:\n"
       "    No such file or directory (os error 2)\n"},
      {{"outer", "first\nsecond line"}, "Error: outer\n\nCaused by:\n    first\n    second line\n"},
      {{"outer", "a", "b\nmore", "c"},
       "Error: outer\n\nCaused by:\n"
       "    0: a\n"
       "    1: b\n"
       "       more\n"
       "    2: c\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_report(chain(c.chain)), c.text);
}

TEST(ErrorReport, AlignsNumbersOfTenOrMoreCauses) {
  std::vector<std::string> messages{"outer"};
  for (int i = 0; i < 11; ++i) messages.push_back("c" + std::to_string(i));
  std::string text = error_report(chain(messages));
  EXPECT_NE(text.find("\n    9: c9\n   10: c10\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace rg
