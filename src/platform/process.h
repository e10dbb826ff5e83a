// Starting other programs: the one place the program does, so that how a child is started
// (its input, its signals, what is captured) is decided once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rg {

// Runs `program` (a path, not looked up) with `arguments` after its name, standard input from
// /dev/null, standard error discarded and SIGPIPE (which this process ignores) back at its
// default; waits for it to end. Its standard output, whatever its exit status; none when it
// could not be started.
std::optional<std::string> run_for_output(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments);

}  // namespace rg
