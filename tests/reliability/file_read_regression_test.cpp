// Regression cases for the repository file reader found while probing hostile work trees.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "util/file_read.h"

namespace rg {
namespace {

// Files of the proc file system are "regular", report 0 bytes and can stream without end:
// a LICENSE linked to /proc/self/pagemap grew the run by gigabytes a second. The reader now
// stops at the size the file reports, so such a file reads as empty.
TEST(FileReadRegression, ReadsNoMoreThanTheReportedSize) {
  ASSERT_TRUE(std::filesystem::exists("/proc/self/pagemap"));
  test::TempDir dir;
  std::filesystem::create_symlink("/proc/self/pagemap", dir.path() / "LICENSE");
  for (const std::filesystem::path& path :
       {std::filesystem::path("/proc/self/pagemap"), dir.path() / "LICENSE"}) {
    Result<std::string> text = read_regular_file(path);
    ASSERT_TRUE(text.ok()) << path;
    EXPECT_EQ(*text, "") << path;
  }
}

}  // namespace
}  // namespace rg
