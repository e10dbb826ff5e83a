/*
 * Wraps the fileio reads and turns their failures into Error values with the texts users see. Both
 * readers pass failures through file_error, except that read_named_file words its own size limit.
 */
#include "util/file_read.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstring>

namespace rg {

std::string os_error_text(int errnum) {
  return fmt::format("{} (os error {})", std::strerror(errnum), errnum);
}

Error file_error(const fileio::Failure& failure) {
  switch (failure.kind) {
    case fileio::Failure::Kind::System: return os_error(failure.code);
    case fileio::Failure::Kind::Directory: return os_error(EISDIR);
    case fileio::Failure::Kind::NotRegular: return Error("not a regular file");
    case fileio::Failure::Kind::TooLarge: break;
  }
  return Error("the file is too large");
}

bool names_regular_file(const std::filesystem::path& path) {
  struct stat st;
  // The mode is looked at only after stat succeeds, so a missing path or a dangling link gives
  // false.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<std::string> read_regular_file(const std::filesystem::path& path) {
  fileio::Outcome<std::string> text =
      fileio::read_regular(path.c_str(), fileio::Extent::ReportedSize);
  if (!text.ok()) return file_error(text.failure());
  return std::move(*text);
}

Result<std::string> read_named_file(const std::filesystem::path& path, size_t limit_mib) {
  // The shift turns MiB into bytes: 2 becomes 2097152.
  fileio::Outcome<std::string> text = fileio::read_named(path.c_str(), limit_mib << 20);
  if (text.ok()) return std::move(*text);
  // Handled before file_error, which does not know the limit.
  if (text.failure().kind == fileio::Failure::Kind::TooLarge)
    return Error(fmt::format("the file is larger than {} MiB", limit_mib));
  return file_error(text.failure());
}

}  // namespace rg
