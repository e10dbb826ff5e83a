// The typed record of one command line, and the parse that makes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/language.h"
#include "model/value_lists.h"
#include "util/user_regex.h"

namespace rg {

// Every field holds exactly what the command line said: an option that was not given is absent
// (a flag is false); defaults are applied later by the merge with the configuration file.
// An optional list is absent when its option was not given, and present otherwise.

struct InfoArgs {
  std::optional<std::vector<InfoFieldKind>> disabled_fields;
  bool no_title = false;
  std::optional<uint64_t> number_of_authors;
  std::optional<uint64_t> number_of_languages;
  std::optional<uint64_t> number_of_file_churns;
  std::optional<uint64_t> churn_pool_size;
  std::optional<uint64_t> activity_months;  // the parser admits only kActivityMonthChoices
  std::optional<std::vector<std::string>> exclude;
  std::optional<UserRegex> ignore_author;  // compiled during the parse
  bool no_merges = false;
  bool email = false;
  bool http_url = false;
  bool hide_token = false;
  bool include_hidden = false;
  std::optional<std::vector<LanguageKind>> language_types;
};

struct TextFormattingArgs {
  // Each below kColorNumberLimit, at most kMaxTextColors per occurrence.
  std::optional<std::vector<uint8_t>> text_colors;
  bool iso_time = false;
  std::optional<NumberSeparator> number_separator;
  bool no_bold = false;
};

struct AsciiArgs {
  std::optional<std::string> ascii_input;            // may be empty
  std::optional<std::vector<uint8_t>> ascii_colors;  // each below kColorNumberLimit
  std::optional<Language> ascii_language;
  std::optional<When> true_color;
};

struct ImageArgs {
  std::optional<std::filesystem::path> image;  // never empty
  std::optional<ImageProtocol> image_protocol;
  std::optional<uint64_t> color_resolution;  // one of kColorResolutionChoices
};

struct VisualsArgs {
  bool no_color_palette = false;
  bool no_art = false;
  bool nerd_fonts = false;
};

struct DeveloperArgs {
  std::optional<OutputFormat> output;
  std::optional<Shell> completion;  // given as `--generate`
};

struct OtherArgs {
  std::optional<std::filesystem::path> config;  // never empty
  bool languages = false;
  bool package_managers = false;
};

struct Cli {
  std::filesystem::path input = ".";  // never empty
  InfoArgs info;
  TextFormattingArgs text_formatting;
  AsciiArgs ascii;
  ImageArgs image;
  VisualsArgs visuals;
  DeveloperArgs developer;
  OtherArgs other;
};

// A parse that ends the run before anything else: help or version (standard output, status 0)
// or a usage error (standard error, status 2). `text` is complete, final newline included.
struct EarlyExit {
  enum class Stream : uint8_t { Stdout, Stderr };
  Stream stream = Stream::Stdout;
  std::string text;
  int exit_status = 0;
};

using ParseOutcome = std::variant<Cli, EarlyExit>;

// Parses the process's arguments (argv[0] is the program; its file name is shown in usage
// lines). Styles are used only on the stream that is a terminal: help and version go to
// standard output, usage errors to standard error.
ParseOutcome parse_command_line(int argc, char** argv, bool stdout_is_tty, bool stderr_is_tty);

// The same for tests: `args` holds argv[0] first.
ParseOutcome parse_command_line(const std::vector<std::string>& args, bool stdout_is_tty,
                                bool stderr_is_tty);

}  // namespace rg
