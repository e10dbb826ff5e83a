#include "utils/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cotal::fs {
namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() noexcept {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens a regular file for reading. The path is checked before the open, so a device is never
// opened (opening one can have effects of its own), and the open descriptor is checked again,
// so an entry swapped for something else in between is refused too.
std::optional<Descriptor> open_regular(const std::filesystem::path& path) {
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return std::nullopt;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  std::optional<Descriptor> file(std::in_place, fd);
  struct stat after {};
  if (::fstat(fd, &after) != 0 || !S_ISREG(after.st_mode)) return std::nullopt;
  return file;
}

}  // namespace

std::optional<std::string> read_prefix(const std::filesystem::path& path, std::size_t limit) {
  auto file = open_regular(path);
  if (!file) return std::nullopt;
  std::string bytes(limit, '\0');
  ssize_t got;
  do {
    got = ::read(file->get(), bytes.data(), limit);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

std::optional<std::string> read_all(const std::filesystem::path& path) {
  auto file = open_regular(path);
  if (!file) return std::nullopt;
  std::string bytes;
  struct stat info {};
  if (::fstat(file->get(), &info) == 0 && info.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  constexpr std::size_t kChunk = 64 * 1024;
  for (;;) {
    const std::size_t old_size = bytes.size();
    bytes.resize(old_size + kChunk);
    const ssize_t got = ::read(file->get(), bytes.data() + old_size, kChunk);
    if (got < 0) {
      bytes.resize(old_size);
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    bytes.resize(old_size + static_cast<std::size_t>(got));
    if (got == 0) return bytes;
  }
}

}  // namespace cotal::fs
