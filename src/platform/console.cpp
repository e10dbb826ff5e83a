/*
 * Gives callers a set-up step whose result is always Ok.
 */
#include "platform/console.h"

namespace rg {

Status enable_escape_sequences() { return Ok{}; }

}  // namespace rg
