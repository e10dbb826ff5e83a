// The configuration file's typed record and its reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/language.h"
#include "model/value_lists.h"
#include "util/result.h"

namespace strictjson {
class Reader;
}

namespace rg {

// What the file says, nothing more: a key it does not give is false (flags), empty (plain
// lists) or absent (the optional members). Members in the order of the command line's options,
// which is also the order of the keys in the unknown-key message; each key is the member's
// name in kebab case.
struct Config {
  std::vector<InfoFieldKind> disabled_fields;
  bool no_title = false;
  std::optional<uint64_t> number_of_authors;
  std::optional<uint64_t> number_of_languages;
  std::optional<uint64_t> number_of_file_churns;
  std::optional<uint64_t> churn_pool_size;
  std::optional<uint64_t> activity_months;
  std::vector<std::string> exclude;
  std::optional<std::string> ignore_author;  // compiled by the merge, not here
  bool no_merges = false;
  bool email = false;
  bool http_url = false;
  bool hide_token = false;
  bool include_hidden = false;
  std::optional<std::vector<LanguageKind>> language_types;  // present and empty is kept apart
  std::vector<uint8_t> text_colors;
  bool iso_time = false;
  std::optional<NumberSeparator> number_separator;
  bool no_bold = false;
  std::optional<std::string> ascii_input;
  std::vector<uint8_t> ascii_colors;
  std::optional<Language> ascii_language;
  std::optional<When> true_color;
  std::optional<std::filesystem::path> image;
  std::optional<ImageProtocol> image_protocol;
  std::optional<uint64_t> color_resolution;
  bool no_color_palette = false;
  bool no_art = false;
  bool nerd_fonts = false;
  std::optional<OutputFormat> output;

  // Reads exactly one object from `reader` and leaves it just after the closing brace. The
  // first error ends the reading: "{message} at line {} column {}", the reader's syntax errors
  // and the typed errors ("unknown field `{}`, expected {}", "duplicate field `{}`",
  // "unknown variant `{}`, expected {}", "invalid type: {}, expected {}",
  // "invalid value: {}, expected {}") alike.
  static Result<Config> from_json(strictjson::Reader& reader);

  // The value rules the reader does not know (the allowed months and resolutions, colour
  // numbers and text-colour count of option_values.h, a non-empty `language-types`); the first
  // broken one's message.
  Status validate() const;

  friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace rg
