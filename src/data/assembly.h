// The info assembly: one call turns the run's INFO options into the finished Info.
#pragma once

#include <functional>
#include <optional>

#include "data/state/title.h"
#include "model/info.h"
#include "model/language_lines.h"
#include "util/result.h"

namespace rg {

class Environment;
struct InfoOptions;

// What the assembly takes from outside the repository, so tests can give fixed answers.
struct AssemblyServices {
  // The statistics job: the whole body of its thread. An exception leaving it is reported as
  // "BUG: panic in language statistics thread".
  std::function<std::optional<LanguageLines>(LanguageStatsRequest)> language_stats;
  // The process environment: the committer identity overrides and PATH for the title, HOME and
  // XDG_CONFIG_HOME for the user's Git excludes file.
  git::EnvLookup environment;
};

// The real statistics job and `env`, which must outlive the services.
AssemblyServices default_services(const Environment& env);

// Opens the repository named by `options.input`, runs the language statistics and the churn
// worker on threads of their own beside the history walk, gathers the repository's state and
// appends every enabled field in InfoFieldKind order. Errors carry the user-facing message
// ("Failed to traverse Git commit history", "Failed to determine repository URL", ...); on an
// error a worker thread still running is left to finish on its own, never waited for.
Result<Info> assemble_info(const InfoOptions& options, const AssemblyServices& services);

}  // namespace rg
