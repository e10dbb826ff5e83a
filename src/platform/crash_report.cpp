/*
 * Turns a program fault, an uncaught exception or a fatal signal into text on standard error and
 * ends the process with kFaultExitStatus. Installation stores the hook choice and the metadata in
 * globals that the handlers read later. Faults and std::terminate build their text when they
 * happen, through report_and_exit. A signal handler must not allocate, so the signal texts are
 * built beforehand and the handler just writes the stored one.
 */
#include "platform/crash_report.h"

#include <execinfo.h>
#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <exception>
#include <vector>

#include "platform/environment.h"
#include "util/fault.h"

#ifndef REPOGLIM_VERSION
#error "REPOGLIM_VERSION must be defined by the build"
#endif

#include "util/utf8.h"

namespace rg {
namespace {

constexpr std::string_view kAuthorLine = "The repoglim developers";
constexpr std::string_view kHomepage = "https://repoglim.example.org";
constexpr std::string_view kRepository = "https://git.example.org/repoglim/repoglim";

struct FatalSignal {
  int number;
  const char* name;
};
// gcc defines __SANITIZE_ADDRESS__ under -fsanitize=address.
#ifdef __SANITIZE_ADDRESS__
constexpr std::array<FatalSignal, 2> kFatalSignals{{
    {SIGILL, "SIGILL (illegal instruction)"},
    {SIGABRT, "SIGABRT (abort)"},
}};
#else
constexpr std::array<FatalSignal, 5> kFatalSignals{{
    {SIGSEGV, "SIGSEGV (invalid memory access)"},
    {SIGBUS, "SIGBUS (bus error)"},
    {SIGFPE, "SIGFPE (arithmetic error)"},
    {SIGILL, "SIGILL (illegal instruction)"},
    {SIGABRT, "SIGABRT (abort)"},
}};
#endif

// Set once at installation, before any fault can happen; read-only afterwards, so the signal
// handler only reads memory that is already there.
bool g_hook = false;
CrashMetadata g_metadata;
// Linux signal numbers run from 1 to 64, so 65 slots allow direct indexing; the slots of signals
// without a handler here stay empty.
std::array<std::string, 65> g_signal_reports;  // by signal number

// write() may take only part of the text, so the loop goes on from where it stopped. An
// interrupted call is repeated; another error or a zero count gives up, as a retry could loop
// forever.
void write_all(std::string_view text) {  // async-signal-safe
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// The report's text without the backtrace: the hook's, or the plain line asked for instead.
std::string report_text(std::string_view fault) {
  if (g_hook) return crash_report_text(g_metadata, fault);
  return fmt::format("repoglim: program fault: {}\n", fault);
}

void write_backtrace() {  // async-signal-safe once backtrace() has been called before
  void* frames[64];
  int count = backtrace(frames, 64);
  if (count > 0) {
    write_all("backtrace:\n");
    // This variant writes straight to the descriptor; backtrace_symbols() would call malloc for
    // its result.
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
  }
}

[[noreturn]] void report_and_exit(std::string_view fault) {
  write_all(report_text(fault));
  if (!g_hook) write_backtrace();
  // _Exit runs no destructors, exit handlers or stdio flushes, which could touch state the fault
  // has left broken.
  std::_Exit(kFaultExitStatus);
}

void on_fault(std::string_view message) { report_and_exit(message); }

void on_terminate() {
  std::string what = "std::terminate was called";
  // The pointer is null when std::terminate was called with no exception being handled; the
  // default text then stays.
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      what = fmt::format("uncaught exception: {}", e.what());
    } catch (...) {
      what = "uncaught exception of an unknown type";
    }
  }
  report_and_exit(what);
}

void on_signal(int number) {
  if (number >= 0 && static_cast<size_t>(number) < g_signal_reports.size()) {
    write_all(g_signal_reports[static_cast<size_t>(number)]);
  }
  if (!g_hook) write_backtrace();
  _exit(kFaultExitStatus);
}

// g_hook and g_metadata must be set before this call, because the reports formatted here depend on
// them.
void install_signal_handlers() {
  // A stack overflow arrives as SIGSEGV on the exhausted stack: the handler needs its own.
  static std::vector<char> alternate_stack(std::max<size_t>(SIGSTKSZ, 64 * 1024));
  stack_t stack{};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  sigaltstack(&stack, nullptr);
  // The first call of backtrace() loads the unwinder, which allocates: not in a handler.
  if (!g_hook) {
    void* frame[1];
    backtrace(frame, 1);
  }
  for (const FatalSignal& s : kFatalSignals) {
    g_signal_reports[static_cast<size_t>(s.number)] =
        report_text(fmt::format("fatal signal {}", s.name));
    struct sigaction action {};
    action.sa_handler = on_signal;
    // SA_ONSTACK selects the alternate stack. SA_RESETHAND restores the default action on entry,
    // so a second signal of the same number can't run the handler again.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(s.number, &action, nullptr);
  }
}

// Inserts ", " for each colon and keeps the text around it, so "a:b" gives "a, b" but "a: b" gives
// "a,  b" with two blanks.
std::string replace_colons(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ':') {
      out += ", ";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

CrashMetadata program_crash_metadata() {
  return CrashMetadata{"repoglim", REPOGLIM_VERSION, replace_colons(kAuthorLine),
                       std::string(kHomepage), std::string(kRepository)};
}

bool crash_reporter_wanted(const std::optional<std::string>& backtrace_variable) {
  // A value with the byte 0xFF, which valid UTF-8 never contains, therefore keeps the hook.
  return !backtrace_variable || !is_valid_utf8(*backtrace_variable);
}

std::string crash_report_text(const CrashMetadata& m, std::string_view fault) {
  // The arguments follow the placeholders' order: the name fills two of them, and the repository
  // comes before the home page.
  return fmt::format(
      "{} {} stopped because of an internal fault: {}\n"
      "\n"
      "This is a bug in {}, not in your repository or your settings. Please report it,\n"
      "with the command line that led to it, at {}/issues\n"
      "Home page: {}\n"
      "Authors: {}\n"
      "Set {} for a plain report with a backtrace.\n",
      m.name, m.version, fault, m.name, m.repository, m.homepage, m.authors, kBacktraceVariable);
}

void install_crash_reporter(const Environment& env) {
  g_hook = crash_reporter_wanted(env.get(kBacktraceVariable));
  g_metadata = program_crash_metadata();
  set_fault_handler(on_fault);
  std::set_terminate(on_terminate);
  install_signal_handlers();
}

}  // namespace rg
