#include "cli/listings.h"

#include "cli/cli.h"
#include "util/writer.h"

namespace rg {

std::optional<Listing> requested_listing(const Cli& cli) {
  if (cli.other.languages) return Listing::Languages;
  if (cli.other.package_managers) return Listing::PackageManagers;
  if (cli.developer.completion) return Listing::Completion;
  return std::nullopt;
}

Status write_listing(Listing, const Cli&, Writer& out) { return out.flush(); }
Status print_languages(Writer&) { return Ok{}; }
Status print_package_managers(Writer&) { return Ok{}; }
Status print_completions(Shell, Writer&) { return Ok{}; }

}  // namespace rg
