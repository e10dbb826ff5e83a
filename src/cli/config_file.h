// Finding, reading, blanking and validating the configuration file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli/config.h"
#include "util/result.h"

namespace rg {

class Environment;

// The JSON reader's nesting limit for the configuration file.
inline constexpr size_t kConfigNestingLimit = 128;

// The largest configuration file read, in MiB: a larger one, or a device that never ends such as
// /dev/zero, is a read failure instead of a read until memory runs out.
inline constexpr size_t kConfigSizeLimitMib = 16;

struct ConfigLocation {
  std::filesystem::path path;
  bool named_on_command_line = false;  // such a file must be readable; a default one may be absent
};

// `--config` as given; else $XDG_CONFIG_HOME when set and absolute; else the home directory's
// ".config"; then "repoglim/config.jsonc". Absent without a home directory.
std::optional<ConfigLocation> config_file_path(const std::optional<std::filesystem::path>& config,
                                               const Environment& env);

// Blanks comments ("//" and "#" to the line end, "/* */") and trailing commas in place, each
// removed byte becoming a space, so every remaining byte keeps its line and column. Line feeds
// inside block comments stay for the same reason. Failure: "invalid data" for a "/" that opens
// no comment.
Status strip_json_comments(std::string& text);

// The run's configuration: none when there is no file (or it holds only white space and
// comments), else the validated record. Errors: "Failed to read the config file `{}`" over the
// read error; "Invalid config file `{}`" over any later failure.
Result<std::optional<Config>> read_config(const std::optional<std::filesystem::path>& config,
                                          const Environment& env);

}  // namespace rg
