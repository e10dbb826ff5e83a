#include "data/license_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/store.h"
#include "store/text_data.h"

namespace rg {

Result<DirectoryListing> DirectoryListing::open(const std::filesystem::path& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return Error(std::strerror(errno));
  return DirectoryListing(directory, dir);
}

DirectoryListing::~DirectoryListing() {
  if (dir_ != nullptr) ::closedir(dir_);
}

DirectoryListing::DirectoryListing(DirectoryListing&& other) noexcept
    : directory_(std::move(other.directory_)), dir_(other.dir_) {
  other.dir_ = nullptr;
}

std::optional<std::string> DirectoryListing::next() {
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir_);
    if (entry == nullptr) return std::nullopt;  // exhausted, or an error that ends the listing
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    return std::string(name);
  }
}

bool is_license_file_name(std::string_view name) {
  if (name.size() < 7) return false;
  const std::string_view head = name.substr(0, 7);
  return head == "LICENSE" || head == "LICENCE" || head == "COPYING";
}

std::optional<std::string> read_license_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content;
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::string bytes;
    if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[64 * 1024];
    bool failed = false;
    while (true) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        failed = true;
        break;
      }
      bytes.append(buffer, static_cast<size_t>(n));
    }
    if (!failed) content = std::move(bytes);
  }
  ::close(fd);
  return content;
}

std::optional<std::string> next_license_file_match(DirectoryListing& listing,
                                                   const permatch::Store& store) {
  while (std::optional<std::string> name = listing.next()) {
    // The name test comes first so that nothing else is even looked at.
    if (!is_license_file_name(*name)) continue;
    const std::filesystem::path path = listing.directory() / *name;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;

    // Unreadable files are scored as the empty text, which matches nothing.
    std::optional<std::string> text = read_license_file(path);
    if (!text) continue;
    std::optional<permatch::TextData> query = permatch::TextData::from_text(*text);
    if (!query) continue;  // not UTF-8, or a preprocessing limit
    std::optional<permatch::ScoredCandidate> best = permatch::analyze(store, *query);
    if (best && permatch::is_accepted(*best)) return std::string(best->name);
  }
  return std::nullopt;
}

}  // namespace rg
