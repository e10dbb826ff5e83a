// The merge of the command line, the configuration file and the defaults into a run's options.
#pragma once

#include <optional>

#include "model/run_options.h"
#include "util/result.h"

namespace rg {

struct Cli;
struct Config;
class Environment;

// Consumes both sources: lists replace (never join), flags are or'ed. The file's
// `ignore-author` is compiled only when the command line gave none; its failure is
// "Invalid `ignore-author` in the config file" over the compiler's message. Reads COLORTERM
// (through `env`) only when the true-colour choice is auto.
Result<RunOptions> merge_run_options(Cli cli, std::optional<Config> config, const Environment& env);

// always: true; never: false; auto: COLORTERM is exactly "truecolor" or "24bit".
bool use_true_color(When when, const Environment& env);

}  // namespace rg
