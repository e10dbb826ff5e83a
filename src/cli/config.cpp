/*
 * Turns the JSON of a configuration file into a Config and checks its values in a second, separate
 * step. from_json() hands the reader to read_object(), which looks each key up in kFields and
 * calls that entry's function to parse the value into its member. The small read_* helpers share
 * one pattern: peek at the type, report a mismatch, then consume the value. They return false on
 * failure and leave the message in the Reader, where from_json() picks it up at the end.
 * validate() then works on the finished record alone, without a Reader, so a caller has to run it
 * after from_json().
 */
#include "cli/config.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "model/option_values.h"
#include "strictjson/reader.h"

namespace rg {
namespace {

using strictjson::Number;
using strictjson::Reader;
using strictjson::Type;

// The names of the integer types as the typed errors call them.
constexpr std::string_view kCountType = "u64";
constexpr std::string_view kColorType = "u8";

// `a`; `a` or `b`; one of `a`, `b`, `c`.
template <size_t N>
std::string list_form(const std::array<std::string_view, N>& names) {
  if constexpr (N == 1) return fmt::format("`{}`", names[0]);
  if constexpr (N == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (size_t i = 0; i < N; ++i) out += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
  return out;
}

// Returns false on both paths, so a caller can write `return invalid_type(...)` as its own
// failure. When describe_value() yields nothing there is no text to build the message from, and no
// typed error is added.
bool invalid_type(Reader& r, std::string_view expected) {
  auto found = r.describe_value();
  if (!found) return false;
  r.fail_at_last(fmt::format("invalid type: {}, expected {}", *found, expected));
  return false;
}

// `out` is written only after a successful read. There is no null case, unlike in the optional
// readers: null for a flag is an invalid type.
bool read_flag(Reader& r, bool& out) {
  auto type = r.peek();
  if (!type) return false;
  if (*type != Type::Boolean) return invalid_type(r, "a boolean");
  auto value = r.read_bool();
  if (!value) return false;
  out = *value;
  return true;
}

// An unsigned integer of at most `max`, named `type_name` in errors.
bool read_unsigned(Reader& r, uint64_t max, std::string_view type_name, uint64_t& out) {
  auto type = r.peek();
  if (!type) return false;
  if (*type != Type::Number) return invalid_type(r, type_name);
  auto number = r.read_number();
  if (!number) return false;
  // The two failures are worded differently: a Float number is an invalid type, while a Signed or
  // too large one is an invalid value. With `max` 255, 300 is not Float but exceeds the limit, so
  // it gives "invalid value: ..., expected u8".
  if (number->kind == Number::Kind::Float) {
    r.fail_at_last(
        fmt::format("invalid type: {}, expected {}", strictjson::describe(*number), type_name));
    return false;
  }
  // `u` is compared only once the Float and Signed kinds are ruled out, so the limit is tested on
  // an unsigned number.
  if (number->kind == Number::Kind::Signed || number->u > max) {
    r.fail_at_last(
        fmt::format("invalid value: {}, expected {}", strictjson::describe(*number), type_name));
    return false;
  }
  out = number->u;
  return true;
}

// Null is consumed and leaves `out` as it was, which is absent in a fresh Config. A given 0 is
// stored as a present value, distinct from absent.
bool read_count(Reader& r, std::optional<uint64_t>& out) {
  auto type = r.peek();
  if (!type) return false;
  if (*type == Type::Null) return r.read_null();
  uint64_t value = 0;
  if (!read_unsigned(r, UINT64_MAX, kCountType, value)) return false;
  out = value;
  return true;
}

// Steps through an array, calling `element` before each element; "a sequence" when the value
// is no array.
template <class F>
bool read_array(Reader& r, F element) {
  auto type = r.peek();
  if (!type) return false;
  if (*type != Type::Array) return invalid_type(r, "a sequence");
  if (!r.begin_array()) return false;
  while (r.next_element()) {
    if (!element()) return false;
  }
  // next_element() returns false at the end of the array and on an error alike; failed() tells the
  // two apart.
  return !r.failed();
}

// Appends to `out` as it goes, so colors read before a bad element stay in it; from_json() drops
// the whole record in that case. The limit of 255 makes the narrowing cast lossless.
bool read_colors(Reader& r, std::vector<uint8_t>& out) {
  return read_array(r, [&] {
    uint64_t value = 0;
    if (!read_unsigned(r, 255, kColorType, value)) return false;
    out.push_back(static_cast<uint8_t>(value));
    return true;
  });
}

// `expected` is the wording for the type error, which lets paths say "path string" where other
// texts say "a string".
bool read_string(Reader& r, std::string_view expected, std::string& out) {
  auto type = r.peek();
  if (!type) return false;
  if (*type != Type::String) return invalid_type(r, expected);
  auto text = r.read_string();
  if (!text) return false;
  out = std::move(*text);
  return true;
}

bool read_texts(Reader& r, std::vector<std::string>& out) {
  return read_array(r, [&] {
    std::string text;
    if (!read_string(r, "a string", text)) return false;
    out.push_back(std::move(text));
    return true;
  });
}

// An empty string is stored as present and empty; only null leaves the member absent.
bool read_optional_text(Reader& r, std::optional<std::string>& out) {
  auto type = r.peek();
  if (!type) return false;
  if (*type == Type::Null) return r.read_null();
  std::string text;
  if (!read_string(r, "a string", text)) return false;
  out = std::move(text);
  return true;
}

// The path is built from the text as given; whether it exists is not looked at here.
bool read_optional_path(Reader& r, std::optional<std::filesystem::path>& out) {
  auto type = r.peek();
  if (!type) return false;
  if (*type == Type::Null) return r.read_null();
  std::string text;
  if (!read_string(r, "path string", text)) return false;
  out = std::filesystem::path(std::move(text));
  return true;
}

// The error is placed at what the reader took last, so call this directly after reading the name
// and before consuming anything further.
template <class E>
bool lookup_name(Reader& r, const std::string& text, E& out) {
  auto value = from_value_name<E>(text);
  if (!value) {
    r.fail_at_last(
        fmt::format("unknown variant `{}`, expected {}", text, list_form(ValueNames<E>::names)));
    return false;
  }
  out = *value;
  return true;
}

// A value name: the bare string, or an object whose one member is the name set to null.
template <class E>
bool read_name(Reader& r, E& out) {
  auto type = r.peek();
  if (!type) return false;
  if (*type == Type::String) {
    auto text = r.read_string();
    return text && lookup_name(r, *text, out);
  }
  if (*type != Type::Object) {
    r.fail_at_next("expected a value");
    return false;
  }
  if (!r.begin_object()) return false;
  std::string key;
  if (!r.next_key(key)) {
    if (!r.failed()) r.fail_at_last("expected a string key");  // "{}" names no value
    return false;
  }
  // The name is looked up before the colon is taken, so an unknown variant is reported at the name
  // itself, even if what follows is malformed too.
  if (!lookup_name(r, key, out) || !r.take_colon()) return false;
  auto member = r.peek();
  if (!member) return false;
  if (*member != Type::Null) return invalid_type(r, "unit");
  return r.read_null() && r.end_object();
}

template <class E>
bool read_optional_name(Reader& r, std::optional<E>& out) {
  auto type = r.peek();
  if (!type) return false;
  if (*type == Type::Null) return r.read_null();
  E value{};
  if (!read_name(r, value)) return false;
  out = value;
  return true;
}

template <class E>
bool read_names(Reader& r, std::vector<E>& out) {
  return read_array(r, [&] {
    E value{};
    if (!read_name(r, value)) return false;
    out.push_back(value);
    return true;
  });
}

// Reads into a local list and assigns it at the end, so `[]` becomes a present, empty list that
// validate() rejects, while null leaves the member absent.
bool read_language_types(Reader& r, std::optional<std::vector<LanguageKind>>& out) {
  auto type = r.peek();
  if (!type) return false;
  if (*type == Type::Null) return r.read_null();
  std::vector<LanguageKind> kinds;
  if (!read_names(r, kinds)) return false;
  out = std::move(kinds);
  return true;
}

// Ties a key to the function that fills its member. The lambdas in the table capture nothing, so
// they convert to plain function pointers and the table can be constexpr. A new option needs an
// entry here, or its key is refused as unknown.
struct Field {
  std::string_view key;
  bool (*read)(Reader&, Config&);
};

// In the order of the command line's options; the unknown-key message lists them so.
constexpr std::array<Field, 30> kFields{{
    {"disabled-fields", [](Reader& r, Config& c) { return read_names(r, c.disabled_fields); }},
    {"no-title", [](Reader& r, Config& c) { return read_flag(r, c.no_title); }},
    {"number-of-authors", [](Reader& r, Config& c) { return read_count(r, c.number_of_authors); }},
    {"number-of-languages",
     [](Reader& r, Config& c) { return read_count(r, c.number_of_languages); }},
    {"number-of-file-churns",
     [](Reader& r, Config& c) { return read_count(r, c.number_of_file_churns); }},
    {"churn-pool-size", [](Reader& r, Config& c) { return read_count(r, c.churn_pool_size); }},
    {"activity-months", [](Reader& r, Config& c) { return read_count(r, c.activity_months); }},
    {"exclude", [](Reader& r, Config& c) { return read_texts(r, c.exclude); }},
    {"ignore-author", [](Reader& r, Config& c) { return read_optional_text(r, c.ignore_author); }},
    {"no-merges", [](Reader& r, Config& c) { return read_flag(r, c.no_merges); }},
    {"email", [](Reader& r, Config& c) { return read_flag(r, c.email); }},
    {"http-url", [](Reader& r, Config& c) { return read_flag(r, c.http_url); }},
    {"hide-token", [](Reader& r, Config& c) { return read_flag(r, c.hide_token); }},
    {"include-hidden", [](Reader& r, Config& c) { return read_flag(r, c.include_hidden); }},
    {"language-types",
     [](Reader& r, Config& c) { return read_language_types(r, c.language_types); }},
    {"text-colors", [](Reader& r, Config& c) { return read_colors(r, c.text_colors); }},
    {"iso-time", [](Reader& r, Config& c) { return read_flag(r, c.iso_time); }},
    {"number-separator",
     [](Reader& r, Config& c) { return read_optional_name(r, c.number_separator); }},
    {"no-bold", [](Reader& r, Config& c) { return read_flag(r, c.no_bold); }},
    {"ascii-input", [](Reader& r, Config& c) { return read_optional_text(r, c.ascii_input); }},
    {"ascii-colors", [](Reader& r, Config& c) { return read_colors(r, c.ascii_colors); }},
    {"ascii-language",
     [](Reader& r, Config& c) { return read_optional_name(r, c.ascii_language); }},
    {"true-color", [](Reader& r, Config& c) { return read_optional_name(r, c.true_color); }},
    {"image", [](Reader& r, Config& c) { return read_optional_path(r, c.image); }},
    {"image-protocol",
     [](Reader& r, Config& c) { return read_optional_name(r, c.image_protocol); }},
    {"color-resolution", [](Reader& r, Config& c) { return read_count(r, c.color_resolution); }},
    {"no-color-palette", [](Reader& r, Config& c) { return read_flag(r, c.no_color_palette); }},
    {"no-art", [](Reader& r, Config& c) { return read_flag(r, c.no_art); }},
    {"nerd-fonts", [](Reader& r, Config& c) { return read_flag(r, c.nerd_fonts); }},
    {"output", [](Reader& r, Config& c) { return read_optional_name(r, c.output); }},
}};

// Takes its size from kFields, so the list in the message follows the table without further edits.
std::string key_list() {
  std::array<std::string_view, kFields.size()> keys;
  for (size_t i = 0; i < kFields.size(); ++i) keys[i] = kFields[i].key;
  return list_form(keys);
}

// Members are filled in the order the file gives them, and the first failure stops the loop with
// `config` partly filled.
bool read_object(Reader& r, Config& config) {
  auto type = r.peek();
  if (!type) return false;
  if (*type != Type::Object) {
    r.fail_at_next("expected a value");
    return false;
  }
  if (!r.begin_object()) return false;
  std::string key;
  // The key is judged before its ":" is looked at, so a bad key is reported as such.
  while (r.next_key(key)) {
    const Field* field = nullptr;
    // The keys in the table are distinct, so at most one entry matches and running on to the end
    // does not change the result.
    for (const Field& f : kFields) {
      if (f.key == key) field = &f;
    }
    if (field == nullptr) {
      r.fail_at_last(fmt::format("unknown field `{}`, expected {}", key, key_list()));
      return false;
    }
    if (!r.take_colon() || !field->read(r, config)) return false;
  }
  // The loop also ends when next_key() fails, so an end without an error is what counts as
  // success.
  return !r.failed();
}

}  // namespace

// On failure the partly filled record is discarded and only the reader's error text is returned.
// Value rules are not applied here: a color of 300 fails while being read, but 200 fits the byte
// and is left to validate().
Result<Config> Config::from_json(strictjson::Reader& reader) {
  Config config;
  if (!read_object(reader, config)) return Error(reader.error().to_string());
  return config;
}

// Checks run in a fixed order and stop at the first broken rule. Absent optionals and empty color
// lists pass. The tests on the optionals ask for presence, not for a nonzero value, so a given 0
// is checked against the choices as well.
Status Config::validate() const {
  if (activity_months && !is_choice(kActivityMonthChoices, *activity_months)) {
    return Error(
        fmt::format("`activity-months` must be one of {}", fmt::join(kActivityMonthChoices, ", ")));
  }
  if (color_resolution && !is_choice(kColorResolutionChoices, *color_resolution)) {
    return Error(fmt::format("`color-resolution` must be one of {}",
                             fmt::join(kColorResolutionChoices, ", ")));
  }
  for (uint8_t color : ascii_colors) {
    if (color >= kColorNumberLimit) {
      return Error(fmt::format("`ascii-colors` must be below {}", kColorNumberLimit));
    }
  }
  for (uint8_t color : text_colors) {
    if (color >= kColorNumberLimit) {
      return Error(fmt::format("`text-colors` must be below {}", kColorNumberLimit));
    }
  }
  // Comes after the check of the single numbers, so a list that is too long and also holds a
  // number out of range gets the message about the number.
  if (text_colors.size() > kMaxTextColors) {
    return Error(fmt::format("`text-colors` takes at most {} colors", kMaxTextColors));
  }
  if (language_types && language_types->empty()) {
    return Error("`language-types` takes at least one type");
  }
  return Ok{};
}

}  // namespace rg
