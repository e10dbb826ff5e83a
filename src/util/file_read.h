// Reading whole files through the one file-access library (fileio), with its failures as this
// program's error values. A file that comes from a repository, which may be hostile, is read
// only when it is a regular file: a FIFO or device put in its place can never block or stream
// without end.
#pragma once

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>

#include "fileio/file.h"
#include "util/result.h"

namespace rg {

// "{message} (os error {errno})", the form every operating-system error is shown in.
std::string os_error_text(int errnum);
inline Error os_error(int errnum) { return Error(os_error_text(errnum)); }

// A failure to open or read as users see it: the operating system's error, "Is a directory
// (os error 21)", "not a regular file" or "the file is too large" (a read with a limit of its
// own names the limit instead).
Error file_error(const fileio::Failure& failure);

// Whether `path`, following symbolic links, names a regular file.
bool names_regular_file(const std::filesystem::path& path);

// Reads the whole file when it is a regular file; anything else is an error value.
Result<std::string> read_regular_file(const std::filesystem::path& path);

// Reads a file the user named (the configuration file) to its end, whatever kind it is: a pipe
// given as `--config <(...)` is read too. A directory is the "Is a directory" error; more than
// `limit_mib` MiB is the error "the file is larger than {limit_mib} MiB".
Result<std::string> read_named_file(const std::filesystem::path& path, size_t limit_mib);

}  // namespace rg
