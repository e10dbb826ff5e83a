// The program's command model: the positional INPUT and the 34 options under their seven
// headings, as the parser, the help screens and the completion scripts see them.
#pragma once

#include "cli/arg_parser.h"

namespace rg {

struct Cli;

// The finished command "repoglim" (help and version flags added).
args::Command cli_command();

// Moves the parsed values into the typed record; the parse result is spent afterwards.
Cli cli_from_matches(args::Matches& matches);

}  // namespace rg
