/*
 * Aborts rather than exits, so no destructor or exit handler runs.
 */
#include "utils/fault.h"

#include <cstdio>
#include <cstdlib>

namespace cotal {

void fault(const char* message) noexcept {
  std::fprintf(stderr, "cotal: internal fault: %s\n", message);
  std::abort();
}

}  // namespace cotal
