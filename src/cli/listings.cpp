/*
 * Picks at most one early listing from the parsed command line and writes it out. A table pairs
 * each listing with a test on the Cli; requested_listing returns the first match, and
 * write_listing takes that value with the same Cli to choose a printer. The printers return at the
 * first failed write and leave flushing to write_listing.
 */
#include "cli/listings.h"

#include "cli/cli.h"
#include "cli/cli_definition.h"
#include "cli/completion.h"
#include "model/language.h"
#include "model/package_manager.h"
#include "util/writer.h"

namespace rg {
namespace {

struct ShortCut {
  Listing listing;
  // The tests capture nothing, so they convert to plain function pointers and the table can be
  // constexpr.
  bool (*applies)(const Cli&);
};

// In the order the entry tests them: the first that applies is the one that runs.
constexpr ShortCut kShortCuts[] = {
    {Listing::Languages, [](const Cli& cli) { return cli.other.languages; }},
    {Listing::PackageManagers, [](const Cli& cli) { return cli.other.package_managers; }},
    {Listing::Completion, [](const Cli& cli) { return cli.developer.completion.has_value(); }},
};

}  // namespace

std::optional<Listing> requested_listing(const Cli& cli) {
  for (const ShortCut& short_cut : kShortCuts) {
    if (short_cut.applies(cli)) return short_cut.listing;
  }
  return std::nullopt;
}

Status print_languages(Writer& out) {
  for (Language language : values<Language>()) {
    RG_TRY_STATUS(out.write(display_name(language)));
    RG_TRY_STATUS(out.write("\n"));
  }
  return Ok{};
}

Status print_package_managers(Writer& out) {
  for (PackageManager manager : kPackageManagers) {
    RG_TRY_STATUS(out.write(display_text(manager)));
    RG_TRY_STATUS(out.write("\n"));
  }
  return Ok{};
}

Status print_completions(Shell shell, Writer& out) {
  // The script names the command by its own name, whatever the program file is called.
  return out.write(args::completion_script(cli_command(), shell));
}

Status write_listing(Listing listing, const Cli& cli, Writer& out) {
  switch (listing) {
    case Listing::Languages: RG_TRY_STATUS(print_languages(out)); break;
    case Listing::PackageManagers: RG_TRY_STATUS(print_package_managers(out)); break;
    case Listing::Completion:
      // Cannot fire when `listing` came from requested_listing on this `cli`, which tests
      // has_value(); guards the dereference below.
      if (!cli.developer.completion) fault("write_listing: no shell for the completion script");
      RG_TRY_STATUS(print_completions(*cli.developer.completion, out));
      break;
  }
  // Skipped when a write fails. A new Listing without a case would get here having printed
  // nothing.
  return out.flush();
}

}  // namespace rg
