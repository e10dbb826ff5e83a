// What every hostile repository and work tree must give: a summary, or an error value printed
// as the entry prints one; never a signal, a fault report, a sanitizer report or a hang (ctest's
// timeout catches the last).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"
#include "support/test_repo.h"

namespace rg::test {

// A repository with one commit of `files` (path, content) on branch main.
inline TestRepo make_repository(const std::vector<std::pair<std::string, std::string>>& files) {
  TestRepo repo;
  for (const auto& [path, content] : files) repo.write(path, content);
  repo.commit("first", kFixtureDate);
  return repo;
}

inline ::testing::AssertionResult orderly(const RunResult& r) {
  for (std::string_view marker :
       {"internal fault", "AddressSanitizer", "runtime error:", "LeakSanitizer", "BUG: panic"})
    if (r.err.find(marker) != std::string::npos)
      return ::testing::AssertionFailure() << "report on standard error:\n" << r.err;
  if (r.signal != 0) return ::testing::AssertionFailure() << "ended by signal " << r.signal;
  if (r.exit_code == 0) {
    if (r.out.empty()) return ::testing::AssertionFailure() << "success without output";
    return ::testing::AssertionSuccess();
  }
  if (r.exit_code == 1 && r.err.rfind("Error: ", 0) == 0 && r.out.empty())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "exit " << r.exit_code << ", stderr:\n" << r.err;
}

// The summary as a JSON document, which must have been printed.
inline ::testing::AssertionResult summary(const RunResult& r) {
  if (auto o = orderly(r); !o) return o;
  if (r.exit_code != 0) return ::testing::AssertionFailure() << "failed:\n" << r.err;
  return ::testing::AssertionSuccess();
}

// The first line of standard error: "Error: " and the outermost message.
inline std::string first_error_line(const RunResult& r) {
  return r.err.substr(0, r.err.find('\n'));
}

inline bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80             ? 0
                     : (c & 0xe0) == 0xc0 ? 1
                     : (c & 0xf0) == 0xe0 ? 2
                     : (c & 0xf8) == 0xf0 ? 3
                                          : 4;  // not a lead byte
    if (n == 4 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
    uint32_t cp = n == 0 ? c : c & (0x3f >> n);
    for (size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace rg::test
