/*
 * Reads a file into a string in chunks until the end of input, so no size is needed beforehand.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/file_read.h"

namespace rg {
namespace {
struct Fd {
  int fd;
  // Closes the descriptor on each return path of read_whole_file; the -1 of a failed open is
  // skipped.
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return os_error(errno);
  struct stat st;
  if (::fstat(file.fd, &st) != 0) return os_error(errno);
  // Opening a directory read-only succeeds, so it has to be turned away here.
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  std::string text;
  char chunk[65536];
  while (true) {
    ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  return text;
}

}  // namespace rg
