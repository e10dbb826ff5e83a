/*
 * Runs read_named_file on real paths and compares the exact bytes or the exact error text, with 1
 * as the limit in both tests.
 */
#include "util/file_read.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace rg {
namespace {

TEST(ReadNamedFile, ReadsEveryByte) {
  test::TempDir dir;
  std::string content(100000, 'a');
  // 0xff occurs in no valid UTF-8 text, so the comparison also shows that the bytes come back
  // unconverted.
  content += "\xff\n";
  auto text = read_named_file(dir.write("f", content), 1);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, content);
}

TEST(ReadNamedFile, FailsWithTheOperatingSystemsMessageOrTheLimit) {
  test::TempDir dir;
  struct Case {
    std::filesystem::path path;
    const char* message;
  };
  // /dev/zero has no end, so only the limit can stop that read.
  const Case cases[] = {
      {dir.path() / "missing", "No such file or directory (os error 2)"},
      {dir.path(), "Is a directory (os error 21)"},
      {"/dev/zero", "the file is larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    auto text = read_named_file(c.path, 1);
    ASSERT_FALSE(text.ok()) << c.path;
    EXPECT_EQ(text.error().message(), c.message);
  }
}

}  // namespace
}  // namespace rg
