/*
 * Reads and maps paths of different kinds, from regular files to FIFOs, devices, links, /proc
 * files and directories, and checks which ones are let through and with what failure the others
 * are refused. The reading test is a table: each row holds a function that does one read, and
 * shown turns its outcome into text so that bytes and failures compare alike. The mapping test
 * covers a file with content, an empty one and a FIFO.
 */
#include "fileio/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "fileio/mapping.h"
#include "open_after_check.h"
#include "support/temp_dir.h"

namespace fileio {
namespace {

namespace fs = std::filesystem;
using Kind = Failure::Kind;

// What a read gave, as one comparable text: the bytes, or the failure's kind and code.
std::string shown(const Outcome<std::string>& read) {
  if (read.ok()) return "bytes: " + *read;
  switch (read.failure().kind) {
    case Kind::System: return "system error " + std::to_string(read.failure().code);
    case Kind::Directory: return "directory";
    case Kind::NotRegular: return "not regular";
    case Kind::TooLarge: return "too large";
  }
  return "?";
}

// Uses one fixed name, and mkfifo fails if it is taken, so a folder can hold only one such FIFO at
// a time.
std::string fifo_in(const fs::path& dir) {
  const fs::path fifo = dir / "fifo";
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  return fifo;
}

// Every row would block forever, stream without end or open a device if the check before or
// after the open were missing; none of them may.
TEST(FileIo, OpensAndReadsOnlyWhatEachModeAllows) {
  rg::test::TempDir dir;
  const std::string text_file = dir.write("text", "some text\n");
  const std::string loop = dir.path() / "loop";
  // The two links point at each other, so resolving either gives ELOOP.
  fs::create_symlink(dir.path() / "loop2", loop);
  fs::create_symlink(loop, dir.path() / "loop2");
  const std::string link = dir.path() / "link";
  fs::create_symlink(text_file, link);

  // A pipe with all its bytes written and its write end closed: what `--config <(...)` gives.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // Three bytes fit into the pipe's buffer, so the write returns although nobody is reading yet.
  ASSERT_EQ(::write(pipe_fds[1], "{}\n", 3), 3);
  ::close(pipe_fds[1]);
  const std::string substituted = "/proc/self/fd/" + std::to_string(pipe_fds[0]);

  const size_t mib = size_t(1) << 20;
  struct Row {
    const char* name;
    std::function<Outcome<std::string>()> read;
    std::string expected;
  };
  // The text file is 10 bytes long: a limit of 9 refuses it, and a limit of 10 still lets it
  // through. The row for the named pipe uses up the bytes written above, so it can be run only
  // once.
  const Row rows[] = {
      {"regular file", [&] { return read_regular(text_file.c_str(), Extent::ReportedSize); },
       "bytes: some text\n"},
      {"FIFO", [&] { return read_regular(fifo_in(dir.path()).c_str(), Extent::End); },
       "not regular"},
      {"device", [] { return read_regular("/dev/zero", Extent::End); }, "not regular"},
      {"symlink loop", [&] { return read_regular(loop.c_str(), Extent::End); },
       "system error " + std::to_string(ELOOP)},
      {"link followed", [&] { return read_regular(link.c_str(), Extent::End); },
       "bytes: some text\n"},
      {"link refused",
       [&] { return read_regular(link.c_str(), Extent::End, kNoLimit, Links::Refuse); },
       "not regular"},
      // "Regular", says 0 bytes, streams without end.
      {"/proc file to its size",
       [] { return read_regular("/proc/self/pagemap", Extent::ReportedSize); }, "bytes: "},
      {"/proc file to its end",
       [] {
         // The rest of the file differs from run to run, so only its first five bytes are
         // compared.
         Outcome<std::string> read = read_regular("/proc/self/status", Extent::End);
         if (read.ok()) read->resize(5);
         return read;
       },
       "bytes: Name:"},
      {"directory", [&] { return read_regular(dir.path().c_str(), Extent::End); }, "directory"},
      {"missing", [&] { return read_regular((dir.path() / "none").c_str(), Extent::End); },
       "system error " + std::to_string(ENOENT)},
      {"swapped for a FIFO after the check",
       [&] {
         // Calls open_after_check directly, so the refusal has to come from there and not from a
         // check made earlier by read_regular.
         Outcome<File> file = open_after_check(fifo_in(dir.path()).c_str(), Links::Follow);
         if (!file.ok()) return Outcome<std::string>(file.failure());
         return read_all(*file, Extent::End);
       },
       "not regular"},
      {"over the limit", [&] { return read_regular(text_file.c_str(), Extent::End, 9); },
       "too large"},
      {"at the limit", [&] { return read_regular(text_file.c_str(), Extent::End, 10); },
       "bytes: some text\n"},
      {"prefix", [&] { return read_regular_prefix(text_file.c_str(), 4); }, "bytes: some"},
      {"named pipe", [&] { return read_named(substituted.c_str(), mib); }, "bytes: {}\n"},
      {"named device without end", [&] { return read_named("/dev/zero", mib); }, "too large"},
      {"named directory", [&] { return read_named(dir.path().c_str(), mib); }, "directory"},
  };
  for (const Row& row : rows) {
    std::error_code ignored;
    // Two rows make the FIFO under the same name, so it is cleared before each row. Most rows find
    // nothing to remove, which is no error.
    fs::remove(dir.path() / "fifo", ignored);
    EXPECT_EQ(shown(row.read()), row.expected) << row.name;
  }
  ::close(pipe_fds[0]);
}

TEST(FileIo, MapsOnlyRegularFiles) {
  rg::test::TempDir dir;
  const std::string text_file = dir.write("text", "mapped");
  Outcome<Mapping> mapped = map_regular(text_file.c_str());
  ASSERT_TRUE(mapped.ok());
  // Mapped bytes have no terminating NUL, so the string is built from pointer and size.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped->data()), mapped->size()), "mapped");

  // mmap refuses a length of 0, yet an empty file has to come back as a success of size 0.
  Outcome<Mapping> empty = map_regular(dir.write("empty", "").c_str());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->size(), 0u);

  EXPECT_EQ(map_regular(fifo_in(dir.path()).c_str()).failure().kind, Kind::NotRegular);
}

}  // namespace
}  // namespace fileio
