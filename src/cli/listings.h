// The short cuts that end a run early: the language list, the package-manager list and the
// shell-completion scripts. None reads the configuration file or looks at a repository.
#pragma once

#include <cstdint>
#include <optional>

#include "model/value_lists.h"
#include "util/result.h"

namespace rg {

struct Cli;
class Writer;

enum class Listing : uint8_t { Languages, PackageManagers, Completion };

// The short cut the command line asks for, tested in the order languages, package managers,
// completion script; absent when the run prints a summary.
std::optional<Listing> requested_listing(const Cli& cli);

// Writes the listing and flushes `out`; the writer's error when a write or the flush fails.
Status write_listing(Listing listing, const Cli& cli, Writer& out);

// The three listings on their own (write_listing calls one of them, then flushes).
Status print_languages(Writer& out);
Status print_package_managers(Writer& out);
// The completion script of `shell` for the command named "repoglim".
Status print_completions(Shell shell, Writer& out);

}  // namespace rg
