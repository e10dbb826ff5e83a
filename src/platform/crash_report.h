// The crash-report hook: how a program fault (a broken invariant, an uncaught exception,
// std::terminate, a fatal signal) is reported. Every fault ends the process with status 101.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rg {

class Environment;

// Setting this variable (to anything valid UTF-8, even empty) asks for the plain report.
inline constexpr const char* kBacktraceVariable = "REPOGLIM_BACKTRACE";

struct CrashMetadata {
  std::string name;
  std::string version;
  std::string authors;  // colons already replaced by ", "
  std::string homepage;
  std::string repository;
};

// This program's metadata.
CrashMetadata program_crash_metadata();

// Whether the hook goes in, given the backtrace variable's bytes: not when it is present and
// valid UTF-8.
bool crash_reporter_wanted(const std::optional<std::string>& backtrace_variable);

// The hook's report of `fault`, final newline included.
std::string crash_report_text(const CrashMetadata& metadata, std::string_view fault);

// The first step of a run. With the hook: faults, std::terminate and the fatal signals give the
// report above on standard error. Without it: a plain one-line report with a backtrace. Either
// way the process ends with status 101. In sanitizer builds SIGSEGV, SIGBUS and SIGFPE are left
// to the sanitizer, whose report is the better one. Also installs the handler of rg::fault.
void install_crash_reporter(const Environment& env);

}  // namespace rg
