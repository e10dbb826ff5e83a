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

// Reads `file` to its end; `size_hint` is what fstat said, which a growing file may pass. A
// `bounded` read stops there: a file of the proc file system is "regular", says 0 bytes and may
// stream without end (a repository's LICENSE linked to /proc/self/pagemap).
Result<std::string> read_to_end(int fd, size_t size_hint, bool bounded) {
  std::string text;
  text.resize(size_hint);
  size_t filled = 0;
  while (true) {
    if (filled == text.size()) {
      if (bounded) break;
      text.resize(text.size() + 65536);
    }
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
  return read_to_end(file.fd, S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0,
                     kinds == Kinds::RegularOnly);
}

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path) {
  return read_file(path, Kinds::RegularOnly);
}

Result<std::string> read_named_file(const std::filesystem::path& path) {
  return read_file(path, Kinds::Any);
}

}  // namespace rg
