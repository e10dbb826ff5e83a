// A small pretty-printing JSON writer: two-space indentation, "key": value, empty containers as
// [] and {}, and no line break after the last closing bracket.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rg {

class JsonWriter {
 public:
  JsonWriter() { out_.reserve(128); }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // Inside an object: the member's key; the next value call writes its value.
  void key(std::string_view name);

  void string(std::string_view text);
  void count(uint64_t value);
  void integer(int64_t value);
  void boolean(bool value);
  void null();
  // A finite value as its shortest round-trip text; NaN and infinities as null.
  void number(double value);

  const std::string& text() const { return out_; }

 private:
  void open(char bracket);
  void close(char bracket);
  void before_value();  // separator and indentation before an array element
  void raw(std::string_view bytes) { out_.append(bytes); }

  std::string out_;
  std::vector<bool> has_items_;  // one per open container: whether it holds an entry yet
  bool after_key_ = false;
};

// Appends `text` as a JSON string: quotes, the seven short escapes, \u00xx for the other
// control characters (lower-case hex); everything else, U+007F and non-ASCII included, raw.
void append_json_string(std::string& out, std::string_view text);

}  // namespace rg
