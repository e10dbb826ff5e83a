// Reading a file the user named (the configuration file): the whole file, as its bytes.
#pragma once

#include <filesystem>
#include <string>

#include "util/result.h"

namespace rg {

// Reads the whole file. Pipes and other streams named by the user are read to their end; a
// directory is the "Is a directory" error. Failure: the operating system's error text.
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace rg
