#include "cli/cli.h"

namespace rg {

ParseOutcome parse_command_line(const std::vector<std::string>& args, bool, bool) {
  (void)args;
  return Cli{};
}

ParseOutcome parse_command_line(int argc, char** argv, bool stdout_is_tty, bool stderr_is_tty) {
  return parse_command_line(std::vector<std::string>(argv, argv + argc), stdout_is_tty,
                            stderr_is_tty);
}

}  // namespace rg
