// A small block-style YAML emitter for the documents: two-space indentation, no "---" or "...",
// no line folding, non-ASCII written as it is, scalar styles chosen so every text reads back as
// a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace rg {

// A value of the document tree, built first and emitted in one pass.
class YamlValue {
 public:
  static YamlValue text(std::string_view text);   // styled as the text rules say
  static YamlValue plain(std::string_view text);  // numbers, booleans, null: written as is
  static YamlValue null() { return plain("null"); }
  static YamlValue count(uint64_t value);
  static YamlValue integer(int64_t value);
  static YamlValue boolean(bool value) { return plain(value ? "true" : "false"); }
  // 100.0, 1e-6; ".inf", "-.inf", ".nan" for the non-finite values.
  static YamlValue number(double value);
  static YamlValue mapping() { return YamlValue(Kind::Mapping); }
  static YamlValue sequence() { return YamlValue(Kind::Sequence); }

  // Mapping: appends an entry and returns its value; sequence: appends an item.
  YamlValue& add(std::string_view key, YamlValue value);
  YamlValue& push(YamlValue item);

 private:
  friend struct YamlAccess;
  enum class Kind : uint8_t { Text, Plain, Mapping, Sequence };
  explicit YamlValue(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::string scalar_;
  std::vector<std::pair<std::string, YamlValue>> entries_;  // mapping
  std::vector<YamlValue> items_;                            // sequence
};

// The whole document for `root`, ending with one "\n". Fails (and gives no text) when a text is
// not valid UTF-8.
Result<std::string> emit_yaml(const YamlValue& root);

// How a one-line text is written: exposed for tests of the quoting rules.
enum class YamlScalarStyle : uint8_t { Plain, SingleQuoted, DoubleQuoted, Literal };
YamlScalarStyle yaml_scalar_style(std::string_view text);

}  // namespace rg
