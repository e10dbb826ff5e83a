/*
 * Checks that read_regular_file() returns a regular file whole and refuses anything else with an
 * error, and that names_regular_file() agrees on a file and a FIFO.
 */
#include "util/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace rg {
namespace {

TEST(FileRead, ReadsRegularFilesWhole) {
  test::TempDir dir;
  std::string big(100000, 'x');
  auto path = dir.write("big.txt", big);
  auto text = read_regular_file(path);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, big);
  EXPECT_TRUE(names_regular_file(path));
}

TEST(FileRead, RefusesWhatIsNotARegularFileWithoutBlocking) {
  test::TempDir dir;
  auto fifo = dir.path() / "fifo";
  // No writer ever opens this FIFO, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto from_fifo = read_regular_file(fifo);  // would block forever without O_NONBLOCK
  ASSERT_FALSE(from_fifo.ok());
  EXPECT_EQ(from_fifo.error().message(), "not a regular file");
  EXPECT_FALSE(names_regular_file(fifo));

  auto from_dir = read_regular_file(dir.path());
  ASSERT_FALSE(from_dir.ok());
  EXPECT_EQ(from_dir.error().message(), "Is a directory (os error 21)");

  auto missing = read_regular_file(dir.path() / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");
  // /dev/zero never ends, so it has to be refused by its type, not by reading it.
  EXPECT_FALSE(read_regular_file("/dev/zero").ok());
}

}  // namespace
}  // namespace rg
