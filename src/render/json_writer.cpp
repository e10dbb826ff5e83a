/*
 * Builds JSON text piece by piece in one string. A stack with one flag per open container gives
 * both the nesting depth and whether a comma is due, and a second flag marks a key still waiting
 * for its value. Value calls first pass through the separator step, so callers must pair opens
 * with closes and follow each key with one value.
 */
#include "render/json_writer.h"

#include <charconv>
#include <cmath>

#include "render/float_text.h"
#include "util/fault.h"

namespace rg {

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// After a key the value follows on the same line, so only the flag is cleared. Otherwise the first
// entry gets a line break, later ones a comma too, and two blanks per open container.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_items_.empty()) return;  // the top-level value
  raw(has_items_.back() ? ",\n" : "\n");
  has_items_.back() = true;
  out_.append(2 * has_items_.size(), ' ');
}

void JsonWriter::key(std::string_view name) {
  if (has_items_.empty() || after_key_) fault("JsonWriter::key outside an object");
  raw(has_items_.back() ? ",\n" : "\n");
  has_items_.back() = true;
  out_.append(2 * has_items_.size(), ' ');
  append_json_string(out_, name);
  raw(": ");
  after_key_ = true;
}

void JsonWriter::open(char bracket) {
  before_value();
  out_ += bracket;
  has_items_.push_back(false);
}

void JsonWriter::close(char bracket) {
  if (has_items_.empty()) fault("JsonWriter: close without open");
  // The flag is read before the pop and the indentation written after it, so the bracket lines up
  // with the line that opened it. An empty container closes at once, as [] or {}.
  bool had_items = has_items_.back();
  has_items_.pop_back();
  if (had_items) {
    out_ += '\n';
    out_.append(2 * has_items_.size(), ' ');
  }
  out_ += bracket;
}

void JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

void JsonWriter::count(uint64_t value) {
  before_value();
  // Twenty characters fit the largest value, 18446744073709551615; to_chars adds no terminator.
  char buffer[20];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out_.append(buffer, end);
}

void JsonWriter::integer(int64_t value) {
  before_value();
  // The lowest int64_t has 19 digits and a sign, which also makes 20.
  char buffer[20];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out_.append(buffer, end);
}

void JsonWriter::boolean(bool value) {
  before_value();
  raw(value ? "true" : "false");
}

void JsonWriter::null() {
  before_value();
  raw("null");
}

void JsonWriter::number(double value) {
  // Must come before the separator step, since null() runs that step itself and a second run would
  // write a stray separator.
  if (!std::isfinite(value)) return null();
  before_value();
  raw(float_text(value));
}

}  // namespace rg
