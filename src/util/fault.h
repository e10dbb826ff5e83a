// Program faults: a broken internal invariant ends the program, never undefined behaviour.
#pragma once

#include <string_view>

namespace rg {

// The exit status of a process that a program fault ends, however it was reported.
inline constexpr int kFaultExitStatus = 101;

// Reports a program fault and ends the process (kFaultExitStatus). Goes through the handler
// installed by the entry's crash-report hook when there is one.
[[noreturn]] void fault(std::string_view message);

using FaultHandler = void (*)(std::string_view message);
// Installs the handler that `fault` calls; it must not return. nullptr restores the default.
void set_fault_handler(FaultHandler handler);

}  // namespace rg
