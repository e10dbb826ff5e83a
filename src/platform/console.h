// Console set-up before anything is printed.
#pragma once

#include "util/result.h"

namespace rg {

// Makes the console understand ANSI escape sequences. Terminals here need no switch, so this
// succeeds without doing anything, with or without a terminal (pipes and CI have none).
Status enable_escape_sequences();

}  // namespace rg
