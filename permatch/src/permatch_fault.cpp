/*
 * Prints the message by its length, needing no terminator, and aborts without unwinding.
 */
#include "permatch/fault.h"

#include <cstdio>
#include <cstdlib>

namespace permatch {

void fault(std::string_view message) {
  std::fprintf(stderr, "permatch: %.*s\n", static_cast<int>(message.size()), message.data());
  std::abort();
}

}  // namespace permatch
