// Shell-completion scripts written from the command model: every option name, the possible
// values of value-list options, file and directory hints, and the help texts as descriptions.
#pragma once

#include <string>

#include "model/value_lists.h"

namespace rg::args {

class Command;

// The script of `shell` for the command's own name. Every help text and value goes into the
// script quoted for that shell, so no text of the model can run code when the user completes.
std::string completion_script(const Command& command, Shell shell);

}  // namespace rg::args
