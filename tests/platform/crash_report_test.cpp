/*
 * Checks when the crash reporter is wanted and what a dying process prints with and without it. An
 * environment decides the form of the report: one line naming program and version, or a plain
 * "program fault" line. Either way faults, uncaught exceptions and fatal signals must end in a
 * normal exit with status 101, not in death by signal.
 */
#include "platform/crash_report.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <stdexcept>
#include <thread>

#include "platform/environment.h"
#include "util/fault.h"

namespace rg {
namespace {

// Presence decides, not meaning: an empty value and "0" switch the reporter off just as "full"
// does.
TEST(CrashReporter, IsSwitchedOffByAnyValidBacktraceVariable) {
  struct Case {
    std::optional<std::string> value;
    bool wanted;
  };
  const Case cases[] = {
      {std::nullopt, true}, {"", false},         {"0", false},
      {"full", false},      {"\xc3\xa9", false}, {"\xff", true},  // not UTF-8: as if absent
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crash_reporter_wanted(c.value), c.wanted) << c.value.value_or("(absent)");
  }
}

TEST(CrashReporter, AuthorLineHasNoColons) {
  // The first death test repeats this name and version in its expected text, so they change
  // together.
  CrashMetadata m = program_crash_metadata();
  EXPECT_EQ(m.name, "repoglim");
  EXPECT_EQ(m.version, "3.3.0");
  EXPECT_EQ(m.authors.find(':'), std::string::npos);
}

// An empty environment lacks the variable, which leaves the reporter wanted.
FixedEnvironment with_hook() { return FixedEnvironment{}; }
FixedEnvironment without_hook() {
  FixedEnvironment env;
  env.variables[kBacktraceVariable] = "1";
  return env;
}

// An exception that escapes a thread's function reaches std::terminate (gtest would catch one
// thrown on the test's own thread).
void throw_uncaught() {
  // The process ends inside the thread, so join is not expected to return.
  std::thread([] { throw std::runtime_error("bad state"); }).join();
}

TEST(CrashReporterDeathTest, ReportsFaultsWithStatus101) {
  // This style runs the test binary afresh for each child instead of continuing from a bare fork.
  // The handlers are installed in that child, so the test process keeps its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_crash_reporter(with_hook());
        fault("broken invariant");
      },
      testing::ExitedWithCode(101),
      "repoglim 3.3.0 stopped because of an internal fault: broken invariant\n");
  EXPECT_EXIT(
      {
        install_crash_reporter(with_hook());
        throw_uncaught();
      },
      testing::ExitedWithCode(101), "internal fault: uncaught exception: bad state\n");
  EXPECT_EXIT(
      {
        install_crash_reporter(with_hook());
        raise(SIGILL);
      },
      testing::ExitedWithCode(101), "internal fault: fatal signal SIGILL");
}

#ifndef __SANITIZE_ADDRESS__  // sanitizer builds leave SIGSEGV to the sanitizer's report
TEST(CrashReporterDeathTest, ReportsAnInvalidMemoryAccess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_crash_reporter(with_hook());
        raise(SIGSEGV);
      },
      testing::ExitedWithCode(101), "internal fault: fatal signal SIGSEGV");
  // The leading ^ demands that nothing is printed before this report. The pattern stops after the
  // backtrace heading, so the frames themselves are not compared.
  EXPECT_EXIT(
      {
        install_crash_reporter(without_hook());
        raise(SIGSEGV);
      },
      testing::ExitedWithCode(101),
      "^repoglim: program fault: fatal signal SIGSEGV \\(invalid memory access\\)\nbacktrace:\n");
}
#endif

TEST(CrashReporterDeathTest, WithoutTheHookFaultsStillEndWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_crash_reporter(without_hook());
        fault("broken invariant");
      },
      testing::ExitedWithCode(101), "^repoglim: program fault: broken invariant\n");
  EXPECT_EXIT(
      {
        install_crash_reporter(without_hook());
        throw_uncaught();
      },
      testing::ExitedWithCode(101), "^repoglim: program fault: uncaught exception: bad state\n");
  EXPECT_EXIT(
      {
        install_crash_reporter(without_hook());
        raise(SIGILL);
      },
      testing::ExitedWithCode(101),
      "^repoglim: program fault: fatal signal SIGILL \\(illegal instruction\\)\nbacktrace:\n");
}

}  // namespace
}  // namespace rg
