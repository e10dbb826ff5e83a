// Program faults inside permatch: a broken invariant ends the process, never undefined behaviour.
#pragma once

#include <string_view>

namespace permatch {

// Prints "permatch: <message>" to standard error and aborts.
[[noreturn]] void fault(std::string_view message);

}  // namespace permatch
