// The text with which the process wrapper shows a failed run on standard error.
#pragma once

#include <string>

#include "util/result.h"

namespace rg {

// "Error: {outermost}", then, when there are causes, an empty line, "Caused by:" and one line
// per cause: indented by four spaces when there is one, numbered from 0 in a right-aligned
// field of five followed by ": " when there are several. A cause's further lines are indented
// to line up (four or seven spaces). Ends with a newline.
std::string error_report(const Error& error);

}  // namespace rg
