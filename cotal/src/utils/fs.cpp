#include "utils/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "utils/unicode.h"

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
  // Sized from the file's size, one byte more so that the read which finds the end needs no
  // growth: a fixed-size chunk would zero-fill and reallocate far more than most sources hold.
  struct stat info {};
  std::size_t size = 0;
  if (::fstat(file->get(), &info) == 0 && info.st_size > 0) {
    size = static_cast<std::size_t>(info.st_size);
  }
  std::string bytes(size + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    // Grows only when the file is longer than it was said to be.
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(file->get(), bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace cotal::fs

namespace cotal::fs {
namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf16_to_utf8(std::string_view bytes, bool little_endian) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(little_endian ? (b << 8) | a : (a << 8) | b);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char16_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
  }
  if (i < bytes.size()) append_utf8(out, kReplacement);  // a lone last byte
  return out;
}

}  // namespace

std::string decode_text(std::string bytes) {
  const std::string_view view = bytes;
  // After any mark the rest is decoded: ill-formed UTF-8 becomes U+FFFD, as in UTF-16 text.
  if (view.starts_with("\xEF\xBB\xBF")) return unicode::to_valid_utf8(view.substr(3));
  if (view.starts_with("\xFF\xFE")) return utf16_to_utf8(view.substr(2), true);
  if (view.starts_with("\xFE\xFF")) return utf16_to_utf8(view.substr(2), false);
  return bytes;
}

}  // namespace cotal::fs
