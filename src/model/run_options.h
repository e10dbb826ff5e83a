// The options of one run, as the entry merged them from the command line, the
// configuration file and the defaults; lent to the assembly and the printer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/language.h"
#include "model/option_values.h"
#include "model/value_lists.h"
#include "util/user_regex.h"

namespace rg {

// The input path and the INFO options, lent to the info assembly.
struct InfoOptions {
  std::filesystem::path input = ".";
  std::vector<InfoFieldKind> disabled_fields;
  bool no_title = false;
  uint64_t number_of_authors = kDefaultNumberOfAuthors;
  uint64_t number_of_languages = kDefaultNumberOfLanguages;
  uint64_t number_of_file_churns = kDefaultNumberOfFileChurns;
  std::optional<uint64_t> churn_pool_size;  // absent: whatever the worker diffs during the walk
  uint64_t activity_months = kDefaultActivityMonths;  // one of kActivityMonthChoices
  std::vector<std::string> exclude;
  std::optional<UserRegex> ignore_author;
  bool no_merges = false;
  bool email = false;
  bool http_url = false;
  bool hide_token = false;
  bool include_hidden = false;
  std::vector<LanguageKind> language_types{kDefaultLanguageTypes.begin(),
                                           kDefaultLanguageTypes.end()};
};

// The output options, lent to the summary printer (which keeps a copy).
struct RenderOptions {
  std::vector<uint8_t> ascii_colors;  // each below kColorNumberLimit
  std::vector<uint8_t> text_colors;   // each below kColorNumberLimit, at most kMaxTextColors
  std::optional<std::filesystem::path> image;
  std::optional<ImageProtocol> image_protocol;  // carried, read by no output path
  std::optional<std::string> ascii_input;
  uint64_t color_resolution = kDefaultColorResolution;  // one of kColorResolutionChoices
  bool no_art = false;
  bool no_bold = false;
  bool iso_time = false;
  bool true_color = false;  // derived from `--true-color` and COLORTERM
  bool nerd_fonts = false;
  bool no_color_palette = false;
  std::optional<OutputFormat> output;
  NumberSeparator number_separator = kDefaultNumberSeparator;
  std::optional<Language> ascii_language;
};

// The options of one run: the command line over the configuration file over the defaults.
struct RunOptions {
  InfoOptions info;
  RenderOptions render;
};

}  // namespace rg
