// The one way files are opened and read. Two modes: a file met on disk (in a repository or a
// work tree, which may be hostile) is opened only when it is a regular file, and never blocks;
// a file the user named (the configuration file) is opened whatever it is but a directory, so a
// pipe given as `--config <(...)` is read too. Reads take a size limit.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace fileio {

// Why a file could not be opened or read.
struct Failure {
  enum class Kind : uint8_t {
    System,      // the operating system refused: `code` holds its error number
    Directory,   // the path names a directory
    NotRegular,  // the path names a FIFO, device, socket or other non-regular file
    TooLarge,    // the file holds more bytes than the read's limit
  };
  Kind kind = Kind::System;
  int code = 0;  // errno of a System failure, 0 otherwise
};

// A value, or the failure that stopped it.
template <class T>
class Outcome {
 public:
  Outcome(T value) : value_(std::move(value)) {}
  Outcome(Failure failure) : failure_(failure) {}

  bool ok() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Meaningful only when !ok().
  const Failure& failure() const { return failure_; }
  // The value, or none for any failure.
  std::optional<T> value_or_none() && { return std::move(value_); }

 private:
  std::optional<T> value_;
  Failure failure_;
};

// Whether a symbolic link as the last component of the path is followed or refused (refused:
// the path is then not a regular file).
enum class Links : uint8_t { Follow, Refuse };

inline constexpr size_t kNoLimit = SIZE_MAX;

// How far a whole-file read goes.
enum class Extent : uint8_t {
  // No further than the size the file reported when it was opened: a file of the proc file
  // system is "regular", says 0 bytes and may stream without end (/proc/self/pagemap).
  ReportedSize,
  // To the end of the file, whatever it reported: a stream, or a regular file whose size reads
  // as 0 but that holds bytes (/proc/self/status).
  End,
};

// An open file, read-only; closed with its owner.
class File {
 public:
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  int descriptor() const { return fd_; }
  // The file's attributes as they were right after it was opened.
  const struct stat& status() const { return status_; }

 private:
  friend Outcome<File> open_with_status(int folder, const char* path, int flags);
  File(int fd, const struct stat& status) : fd_(fd), status_(status) {}

  int fd_;
  struct stat status_;
};

// Opens a regular file without ever blocking or opening anything else. The path is checked
// before the open, so a FIFO or a device is never opened (opening one can have effects of its
// own); the open is non-blocking and the opened file is checked again, so an entry swapped for
// something else in between is refused too, without waiting on it.
Outcome<File> open_regular(const char* path, Links links = Links::Follow);
// The same for `path` below `folder`, an open folder (O_PATH is enough): no walk of the
// folder's own path.
Outcome<File> open_regular_at(int folder, const char* path, Links links = Links::Follow);

// Opens a file the user named: any kind but a directory, without a check in advance. A FIFO
// is read as the stream it is, and opening one may wait for its writer, as the user asked.
Outcome<File> open_named(const char* path);

// Reads from the file's position into `data` until `size` bytes are in or the file ends,
// retrying a read that a signal interrupted: the number of bytes read, fewer than `size` only at
// the end of the file.
Outcome<size_t> read_into(const File& file, char* data, size_t size);

// The file, as far as `extent` says and at most `limit` bytes: a file that holds
// more is the TooLarge failure.
Outcome<std::string> read_all(File& file, Extent extent, size_t limit = kNoLimit);

// The file's first bytes, at most `limit` of them; what lies beyond is never read.
Outcome<std::string> read_prefix(File& file, size_t limit);

// open_regular and read_all, or read_prefix, in one.
Outcome<std::string> read_regular(const char* path, Extent extent, size_t limit = kNoLimit,
                                  Links links = Links::Follow);
Outcome<std::string> read_regular_prefix(const char* path, size_t limit,
                                         Links links = Links::Follow);

// open_named and read_all to the end, in one.
Outcome<std::string> read_named(const char* path, size_t limit);

}  // namespace fileio
