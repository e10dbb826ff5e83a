// Reading files that come from a repository, which may be hostile: only regular files are read,
// and a FIFO or device put in a file's place can never block or stream without end.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>

#include "util/result.h"

namespace rg {

// "{message} (os error {errno})", the form every operating-system error is shown in.
std::string os_error_text(int errnum);
inline Error os_error(int errnum) { return Error(os_error_text(errnum)); }

// Whether `path`, following symbolic links, names a regular file.
bool names_regular_file(const std::filesystem::path& path);

// Reads the whole file. Opens with O_NONBLOCK and checks the opened file is regular (a swap
// between a stat and the open cannot block either); anything else is an error value.
Result<std::string> read_regular_file(const std::filesystem::path& path);

// Reads a file the user named (the configuration file) to its end, whatever kind it is: a pipe
// given as `--config <(...)` is read too. A directory is the "Is a directory" error.
Result<std::string> read_named_file(const std::filesystem::path& path);

}  // namespace rg
