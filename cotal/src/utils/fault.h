#pragma once

namespace cotal {

// A broken invariant of the line counter: prints the message and aborts.
[[noreturn]] void fault(const char* message) noexcept;

}  // namespace cotal
