// The program's entry: one run, in the order of its steps.
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <optional>
#include <string_view>
#include <variant>

#include "cli/cli.h"
#include "cli/config.h"
#include "cli/config_file.h"
#include "cli/listings.h"
#include "cli/merge_options.h"
#include "data/assembly.h"
#include "platform/console.h"
#include "platform/crash_report.h"
#include "platform/environment.h"
#include "platform/error_report.h"
#include "platform/fd_writer.h"
#include "platform/signals.h"
#include "render/summary_printer.h"
#include "util/result.h"

namespace {

void write_stderr(std::string_view text) {  // a failure to report is not reported
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// Help, version or a usage error, printed as the parser made it; its exit status.
int print_early_exit(const rg::EarlyExit& exit) {
  if (exit.stream == rg::EarlyExit::Stream::Stdout) {
    rg::FdWriter out(STDOUT_FILENO);
    (void)out.write(exit.text);
    (void)out.flush();
  } else {
    write_stderr(exit.text);
  }
  return exit.exit_status;
}

// The info, the printer, the printing. The explicit flush makes a summary lost on a full disk or
// a closed pipe a failed run; the writer is released before the printer, and both before the
// options.
rg::Status print_summary(const rg::RunOptions& options, const rg::Environment& env) {
  RG_TRY(rg::Info info, rg::assemble_info(options.info, rg::default_services(env)));
  RG_TRY(rg::SummaryPrinter printer, rg::SummaryPrinter::create(std::move(info), options.render));
  rg::FdWriter out(STDOUT_FILENO);
  RG_TRY_STATUS(printer.print(out));
  return out.flush();
}

// A run after the crash hook: console, command line, listings, configuration, options, summary.
// The parse's early exits are no errors: their status is the result.
rg::Result<int> run(int argc, char** argv, const rg::Environment& env) {
  RG_TRY_STATUS(rg::enable_escape_sequences());

  rg::ParseOutcome parsed =
      rg::parse_command_line(argc, argv, isatty(STDOUT_FILENO) == 1, isatty(STDERR_FILENO) == 1);
  if (const auto* early = std::get_if<rg::EarlyExit>(&parsed)) return print_early_exit(*early);
  rg::Cli cli = std::get<rg::Cli>(std::move(parsed));

  if (std::optional<rg::Listing> listing = rg::requested_listing(cli)) {
    rg::FdWriter out(STDOUT_FILENO);
    RG_TRY_STATUS(rg::write_listing(*listing, cli, out));
    return 0;
  }

  RG_TRY(std::optional<rg::Config> config, rg::read_config(cli.other.config, env));
  RG_TRY(rg::RunOptions options, rg::merge_run_options(std::move(cli), std::move(config), env));
  RG_TRY_STATUS(print_summary(options, env));
  return 0;
}

// Ends the process at once with `status`, after the leak check that a sanitized build would
// otherwise run at exit.
[[noreturn]] void end_leak_checked(int status) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  const rg::ProcessEnvironment env;
  rg::install_crash_reporter(env);
  // A closed pipe must be a write error the run reports, not a silent kill.
  rg::ignore_sigpipe();

  rg::Result<int> status = run(argc, argv, env);
  if (!status.ok()) write_stderr(rg::error_report(status.error()));
  // Ended without static destructors and exit handlers: every output is flushed where it is
  // written, and the crypto library's clean-up and the task scheduler's teardown took about 1 ms
  // of a run on a one-commit repository. A failed run ends so too: no worker thread outlives it.
  end_leak_checked(status.ok() ? *status : 1);
}
