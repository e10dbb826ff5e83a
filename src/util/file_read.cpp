#include "util/file_read.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace rg {

std::string os_error_text(int errnum) {
  return fmt::format("{} (os error {})", std::strerror(errnum), errnum);
}

bool names_regular_file(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads `file` to its end; `size_hint` is what fstat said, which a growing file may pass.
Result<std::string> read_to_end(int fd, size_t size_hint) {
  std::string text;
  text.resize(size_hint);
  size_t filled = 0;
  while (true) {
    if (filled == text.size()) text.resize(text.size() + 65536);
    ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  text.resize(filled);
  return text;
}

enum class Kinds { RegularOnly, Any };

Result<std::string> read_file(const std::filesystem::path& path, Kinds kinds) {
  int flags = O_RDONLY | O_CLOEXEC | (kinds == Kinds::RegularOnly ? O_NONBLOCK : 0);
  Fd file{::open(path.c_str(), flags)};
  if (file.fd < 0) return os_error(errno);
  struct stat st;
  if (::fstat(file.fd, &st) != 0) return os_error(errno);
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  if (kinds == Kinds::RegularOnly && !S_ISREG(st.st_mode)) return Error("not a regular file");
  return read_to_end(file.fd, S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0);
}

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path) {
  return read_file(path, Kinds::RegularOnly);
}

Result<std::string> read_named_file(const std::filesystem::path& path) {
  return read_file(path, Kinds::Any);
}

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < s.size()) {
    unsigned char c = b(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else
      return false;
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((b(i + k) & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

}  // namespace rg
