/*
 * Opens files read-only and reads them whole, in part or into a caller's buffer, handing errors
 * back as values. A regular file is checked by path, opened non-blocking and checked again through
 * its descriptor, while a named file goes straight to the open. Both ways meet in
 * open_with_status, which ties the descriptor to its attributes; read_all later sizes its buffer
 * by these. Reads advance the descriptor's position, so a second read of one File continues where
 * the first stopped.
 */
#include "fileio/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "open_after_check.h"

namespace fileio {
namespace {

Failure system_failure(int code) { return Failure{Failure::Kind::System, code}; }

// Why a file of this kind is no regular file; none when it is one.
std::optional<Failure> refusal(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return Failure{Failure::Kind::Directory};
  return Failure{Failure::Kind::NotRegular};
}

int open_retrying(int folder, const char* path, int flags) {
  int fd;
  do {
    fd = ::openat(folder, path, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Fills text[filled, text.size()) from the file; stops early at the end of the file.
Outcome<size_t> fill(const File& file, std::string& text, size_t filled) {
  // read_into counts only new bytes, so `filled` is added back: 60 bytes held and 25 more read
  // give 85.
  Outcome<size_t> got = read_into(file, text.data() + filled, text.size() - filled);
  if (!got.ok()) return got;
  return filled + *got;
}

size_t reported_size(const File& file) {
  // A negative st_size must become 0 as well, since the cast would turn it into a huge size.
  return file.status().st_size > 0 ? static_cast<size_t>(file.status().st_size) : 0;
}

}  // namespace

Outcome<size_t> read_into(const File& file, char* data, size_t size) {
  size_t filled = 0;
  // A read may return fewer bytes than asked for, so only a return of 0 counts as the end. After
  // an error, the count of bytes already read is lost.
  while (filled < size) {
    const ssize_t n = ::read(file.descriptor(), data + filled, size - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_failure(errno);
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  return filled;
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)), status_(other.status_) {}

// The old descriptor passes to `other`, whose destructor closes it; self-assignment changes
// nothing.
File& File::operator=(File&& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(status_, other.status_);
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

// Opens `path` (below `folder`, a descriptor or AT_FDCWD) with `flags` and reads the
// attributes of what was opened.
Outcome<File> open_with_status(int folder, const char* path, int flags) {
  const int fd = open_retrying(folder, path, flags);
  if (fd < 0) return system_failure(errno);
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    // Saved first, because close may overwrite errno.
    const int code = errno;
    ::close(fd);
    return system_failure(code);
  }
  return File(fd, status);
}

// With Links::Refuse, a link swapped in after the check makes openat itself fail, so it comes back
// as a System failure instead of NotRegular.
Outcome<File> open_after_check(int folder, const char* path, Links links) {
  Outcome<File> file = open_with_status(
      folder, path,
      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0));
  if (file.ok()) {
    // Returning the refusal destroys `file`, which closes the descriptor.
    if (auto refused = refusal(file->status().st_mode)) return *refused;
  }
  return file;
}

Outcome<File> open_after_check(const char* path, Links links) {
  return open_after_check(AT_FDCWD, path, links);
}

Outcome<File> open_regular(const char* path, Links links) {
  return open_regular_at(AT_FDCWD, path, links);
}

Outcome<File> open_regular_at(int folder, const char* path, Links links) {
  struct stat before;
  if (::fstatat(folder, path, &before, links == Links::Follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return system_failure(errno);
  if (auto refused = refusal(before.st_mode)) return *refused;
  return open_after_check(folder, path, links);
}

Outcome<File> open_named(const char* path) {
  Outcome<File> file = open_with_status(AT_FDCWD, path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  // A read-only open of a directory succeeds, so only the attributes can tell it apart.
  if (file.ok() && S_ISDIR(file->status().st_mode)) return Failure{Failure::Kind::Directory};
  return file;
}

Outcome<std::string> read_all(File& file, Extent extent, size_t limit) {
  const bool regular = S_ISREG(file.status().st_mode);
  const size_t reported = reported_size(file);
  if (regular && reported > limit) return Failure{Failure::Kind::TooLarge};
  std::string text;
  if (extent == Extent::ReportedSize) {
    text.resize(reported);
    Outcome<size_t> filled = fill(file, text, 0);
    if (!filled.ok()) return filled.failure();
    text.resize(*filled);  // shrank while being read
    return text;
  }
  // One byte past the reported size, so that the read which finds the end needs no growth;
  // one byte past the limit, to tell a file of exactly `limit` bytes from a longer one.
  const size_t cap = limit == kNoLimit ? limit : limit + 1;
  text.resize(std::min(cap, regular ? reported + 1 : size_t(65536)));
  size_t filled = 0;
  while (true) {
    Outcome<size_t> got = fill(file, text, filled);
    if (!got.ok()) return got.failure();
    filled = *got;
    // With a limit of 10, the buffer can reach 11 bytes: a 10-byte file leaves one free and ends
    // the loop below, while an 11th byte is caught here.
    if (filled > limit) return Failure{Failure::Kind::TooLarge};
    if (filled < text.size()) break;  // the end
    // Growth always gains room: a buffer already at `cap` and full holds more than `limit` bytes,
    // so the check above has returned.
    text.resize(std::min(cap, text.size() * 2));
  }
  text.resize(filled);
  return text;
}

Outcome<std::string> read_prefix(File& file, size_t limit) {
  // The whole `limit` is allocated before reading, so it must be a size that fits in memory, even
  // for a small file.
  std::string text(limit, '\0');
  Outcome<size_t> filled = fill(file, text, 0);
  if (!filled.ok()) return filled.failure();
  text.resize(*filled);
  return text;
}

Outcome<std::string> read_regular(const char* path, Extent extent, size_t limit, Links links) {
  Outcome<File> file = open_regular(path, links);
  if (!file.ok()) return file.failure();
  return read_all(*file, extent, limit);
}

Outcome<std::string> read_regular_prefix(const char* path, size_t limit, Links links) {
  Outcome<File> file = open_regular(path, links);
  if (!file.ok()) return file.failure();
  return read_prefix(*file, limit);
}

Outcome<std::string> read_named(const char* path, size_t limit) {
  Outcome<File> file = open_named(path);
  if (!file.ok()) return file.failure();
  return read_all(*file, Extent::End, limit);
}

}  // namespace fileio
