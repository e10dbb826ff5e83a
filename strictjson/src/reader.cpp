/*
 * Reads JSON on demand by moving one index, pos_, forward over the text, with a stack of frames
 * for the open containers in place of recursion. Typed reads go through peek, which skips white
 * space and picks a type from one byte, then pass the token to a scanner. Opening a container
 * pushes a frame; the step calls consume separators and pop the frame at the closing bracket. The
 * first failure is stored with its position and blocks later reads. A step call also returns false
 * when its container closes, so callers tell the two apart with failed().
 */
#include "strictjson/reader.h"

#include <fmt/format.h>
#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>

namespace strictjson {
namespace {

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a byte that is no hex digit, since 0 is a real value.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Surrogates do not reach this from scan_string, which joins a pair into one code point and
// refuses a lone half first.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence starting at text[i] (a byte >= 0x80), or 0.
size_t utf8_sequence_length(std::string_view text, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = b(i);
  size_t len;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07;
  } else {
    return 0;
  }
  // Checked before any continuation byte is read, so the loop below stays inside the text.
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The value is built first and judged by range afterwards. E0 80 80 decodes to 0, below 0x800,
  // so it is an overlong form; ED A0 80 decodes to 0xD800, a surrogate. Two-byte overlong forms
  // need no test here because leads C0 and C1 were refused above.
  if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
  if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
  return len;
}

// strtod follows LC_NUMERIC; JSON's decimal point is always ".".
double parse_double(const std::string& digits) {
  // Created on the first call and kept for the life of the process. strtod_l takes it as an
  // argument, so the program's own locale is neither read nor changed.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(digits.c_str(), nullptr, c_locale);
}

}  // namespace

std::string Error::to_string() const {
  return fmt::format("{} at line {} column {}", message, position.line, position.column);
}

Position position_of(std::string_view text, size_t offset) {
  if (offset > text.size()) offset = text.size();
  Position p;
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++p.line;
      line_start = i + 1;
    }
  }
  p.column = offset - line_start + 1;
  return p;
}

std::string describe(const Number& number) {
  switch (number.kind) {
    case Number::Kind::Unsigned: return fmt::format("integer `{}`", number.u);
    case Number::Kind::Signed: return fmt::format("integer `{}`", number.i);
    case Number::Kind::Float: break;
  }
  // Shortest text that reads back to the same double; a ".0" keeps it recognisably a float.
  std::string text = fmt::format("{}", number.f);
  // The "n" in the set keeps "inf" as it is: 1e400 is named `inf`, not `inf.0`, while a bare `2`
  // becomes `2.0`.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return fmt::format("floating point `{}`", text);
}

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  // Unsigned, so that bytes from 0x80 up do not turn negative and pass the control test; they are
  // copied unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04x}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

Reader::Reader(std::string_view text, size_t max_depth, Duplicates duplicates)
    : text_(text), max_depth_(max_depth), duplicates_(duplicates) {}

void Reader::fail(std::string message, size_t offset) {
  // Keeps the first error, which is the cause of those after it, and also limits the scan in
  // position_of to once per reader.
  if (error_) return;
  error_ = Error{std::move(message), offset, position_of(text_, offset)};
}

void Reader::fail_eof(std::string_view inside) {
  fail(fmt::format("unexpected end of text while reading {}", inside),
       text_.empty() ? 0 : text_.size() - 1);
}

void Reader::fail_at_last(std::string message) { fail(std::move(message), last_); }

void Reader::fail_at_next(std::string message) {
  skip_space();
  // At the end of the text there is no next byte to point at, so the last byte is used, or 0 for
  // an empty text.
  fail(std::move(message), at_end() && !text_.empty() ? text_.size() - 1 : pos_);
}

void Reader::skip_space() {
  while (!at_end() && is_space(static_cast<unsigned char>(text_[pos_]))) ++pos_;
}

// Calling it again is harmless, since only white space is passed. The type is a promise from one
// byte: "nul" is reported as Null here, and read_literal finds the missing letter.
std::optional<Type> Reader::peek() {
  if (failed()) return std::nullopt;
  skip_space();
  if (at_end()) {
    fail_eof("a value");
    return std::nullopt;
  }
  switch (text_[pos_]) {
    case 'n': return Type::Null;
    case 't':
    case 'f': return Type::Boolean;
    case '"': return Type::String;
    case '[': return Type::Array;
    case '{': return Type::Object;
    default:
      if (text_[pos_] == '-' || is_digit(static_cast<unsigned char>(text_[pos_]))) {
        return Type::Number;
      }
      fail("expected a value", pos_);
      return std::nullopt;
  }
}

// Compares byte by byte so that the error lands on the first wrong one: "trux" fails at offset 3.
// Nothing after the word is examined, so in "nullx" the null is read and the "x" is left for the
// next call to refuse.
bool Reader::read_literal(std::string_view word) {
  for (size_t k = 0; k < word.size(); ++k) {
    if (at_end()) {
      fail_eof("a value");
      return false;
    }
    if (text_[pos_] != word[k]) {
      fail(fmt::format("invalid literal, expected `{}`", word), pos_);
      return false;
    }
    last_ = pos_++;
  }
  return true;
}

bool Reader::read_null() {
  auto type = peek();
  if (!type) return false;
  if (*type != Type::Null) {
    fail("expected null", pos_);
    return false;
  }
  return read_literal("null");
}

std::optional<bool> Reader::read_bool() {
  auto type = peek();
  if (!type) return std::nullopt;
  if (*type != Type::Boolean) {
    fail("expected `true` or `false`", pos_);
    return std::nullopt;
  }
  // peek has established that this byte is "t" or "f", so one test decides which word to demand.
  bool value = text_[pos_] == 't';
  if (!read_literal(value ? "true" : "false")) return std::nullopt;
  return value;
}

std::optional<Number> Reader::read_number() {
  auto type = peek();
  if (!type) return std::nullopt;
  if (*type != Type::Number) {
    fail("expected a number", pos_);
    return std::nullopt;
  }
  Number number;
  if (!scan_number(number)) return std::nullopt;
  return number;
}

std::optional<std::string> Reader::read_string() {
  auto type = peek();
  if (!type) return std::nullopt;
  if (*type != Type::String) {
    fail("expected a string", pos_);
    return std::nullopt;
  }
  std::string text;
  if (!scan_string(text)) return std::nullopt;
  return text;
}

// Needs pos_ on "-" or a digit, as read_number ensures through peek. The grammar is checked first,
// and the digits are converted only once the whole token is known to be well-formed.
bool Reader::scan_number(Number& out) {
  auto byte = [&] { return static_cast<unsigned char>(text_[pos_]); };
  // Every digit run must have at least one digit; the text may end right after the number.
  auto digits = [&]() -> bool {
    if (at_end()) {
      fail_eof("a number");
      return false;
    }
    if (!is_digit(byte())) {
      fail("invalid number", pos_);
      return false;
    }
    while (!at_end() && is_digit(byte())) ++pos_;
    return true;
  };
  const size_t start = pos_;
  const bool negative = byte() == '-';
  if (negative) ++pos_;
  const size_t int_start = pos_;
  // A leading zero must stand alone: "01" fails at the 1, while "0", "0.5" and "0e1" go on.
  if (!at_end() && byte() == '0') {
    ++pos_;
    if (!at_end() && is_digit(byte())) {
      fail("invalid number", pos_);
      return false;
    }
  } else if (!digits()) {
    return false;
  }
  const size_t int_end = pos_;
  bool integral = true;
  if (!at_end() && byte() == '.') {
    ++pos_;
    integral = false;
    if (!digits()) return false;
  }
  if (!at_end() && (byte() == 'e' || byte() == 'E')) {
    ++pos_;
    integral = false;
    if (!at_end() && (byte() == '+' || byte() == '-')) ++pos_;
    if (!digits()) return false;
  }
  // Points at the number's last byte, which fail_at_last then reports if the caller rejects the
  // value.
  last_ = pos_ - 1;

  if (integral) {
    uint64_t magnitude = 0;
    bool overflow = false;
    for (size_t i = int_start; i < int_end; ++i) {
      uint64_t d = static_cast<uint64_t>(text_[i] - '0');
      // Tests before multiplying, because unsigned arithmetic would wrap silently. With magnitude
      // 1844674407370955161 a final 5 gives exactly UINT64_MAX and passes; a final 6 lowers the
      // bound by one and counts as overflow, so the number is read as a float.
      if (magnitude > (UINT64_MAX - d) / 10) {
        overflow = true;
        break;
      }
      magnitude = magnitude * 10 + d;
    }
    constexpr uint64_t kMinSignedMagnitude = uint64_t{1} << 63;
    if (!overflow && !negative) {
      out.kind = Number::Kind::Unsigned;
      out.u = magnitude;
      return true;
    }
    // Minus zero falls through to the float branch, which can hold its sign. The magnitude 2^63 is
    // allowed but has no positive int64_t form to negate, so INT64_MIN is named directly. A
    // magnitude one larger becomes a float.
    if (!overflow && negative && magnitude != 0 && magnitude <= kMinSignedMagnitude) {
      out.kind = Number::Kind::Signed;
      out.i = magnitude == kMinSignedMagnitude ? INT64_MIN : -static_cast<int64_t>(magnitude);
      return true;
    }
  }
  // The grammar has no limit on exponents: 1e400 is a number, read as infinity.
  out.kind = Number::Kind::Float;
  // The copy provides the terminating null that strtod_l needs, and start takes in the minus sign.
  out.f = parse_double(std::string(text_.substr(start, pos_ - start)));
  return true;
}

// Needs pos_ on the opening quote. Text is appended to `out`, so the caller passes an empty
// string, and after a failure it holds the part read so far.
bool Reader::scan_string(std::string& out) {
  ++pos_;  // the opening quote
  while (true) {
    if (at_end()) {
      fail_eof("a string");
      return false;
    }
    const unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      last_ = pos_++;
      return true;
    }
    if (c < 0x20) {
      fail("control character in a string", pos_);
      return false;
    }
    if (c >= 0x80) {
      size_t len = utf8_sequence_length(text_, pos_);
      if (len == 0) {
        fail("invalid UTF-8 in a string", pos_);
        return false;
      }
      // The whole sequence is copied at once, so its continuation bytes are never examined as
      // characters of their own.
      out.append(text_.substr(pos_, len));
      pos_ += len;
      continue;
    }
    if (c != '\\') {
      out += static_cast<char>(c);
      ++pos_;
      continue;
    }
    ++pos_;
    if (at_end()) {
      fail_eof("a string");
      return false;
    }
    switch (text_[pos_]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        // Reads the four hex digits after a "u" at pos_; leaves pos_ on the last one.
        auto hex4 = [&](uint32_t& value) -> bool {
          value = 0;
          for (int k = 0; k < 4; ++k) {
            ++pos_;
            if (at_end()) {
              fail_eof("a string");
              return false;
            }
            int h = hex_value(static_cast<unsigned char>(text_[pos_]));
            if (h < 0) {
              fail("invalid escape", pos_);
              return false;
            }
            value = value * 16 + static_cast<uint32_t>(h);
          }
          return true;
        };
        uint32_t cp;
        if (!hex4(cp)) return false;
        // A low half may only follow a high half, so one met first has no partner.
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
          fail("lone surrogate in a \\u escape", pos_);
          return false;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // The length test comes first so that the two lookups stay inside the text. pos_ is
          // still on the last hex digit of the high half.
          if (pos_ + 2 >= text_.size() || text_[pos_ + 1] != '\\' || text_[pos_ + 2] != 'u') {
            fail("lone surrogate in a \\u escape", pos_);
            return false;
          }
          pos_ += 2;
          uint32_t low;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) {
            fail("lone surrogate in a \\u escape", pos_);
            return false;
          }
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        break;
      }
      default: fail("invalid escape", pos_); return false;
    }
    ++pos_;
  }
}

bool Reader::begin_container(bool is_object) {
  auto type = peek();
  if (!type) return false;
  if (*type != (is_object ? Type::Object : Type::Array)) {
    fail(is_object ? "expected an object" : "expected an array", pos_);
    return false;
  }
  // Tested before the push, so frames_ never grows past the limit: with a limit of 2 the third
  // opening bracket fails, and the error points at it.
  if (frames_.size() >= max_depth_) {
    fail(fmt::format("nesting deeper than {} levels", max_depth_), pos_);
    return false;
  }
  frames_.push_back(Frame{is_object, true});
  // Done even when duplicates are allowed, so the closing code can pop one set per object without
  // asking.
  if (is_object) object_keys_.emplace_back();
  last_ = pos_++;
  return true;
}

bool Reader::begin_array() { return begin_container(false); }
bool Reader::begin_object() { return begin_container(true); }

bool Reader::next_element() {
  if (failed()) return false;
  if (frames_.empty() || frames_.back().is_object) {
    fail("next_element outside an array", pos_);
    return false;
  }
  Frame& frame = frames_.back();
  skip_space();
  if (at_end()) {
    fail_eof("an array");
    return false;
  }
  // Tested before frame.first, so "[]" closes on the first call. The frame reference is dead after
  // the pop, hence the immediate return.
  if (text_[pos_] == ']') {
    last_ = pos_++;
    frames_.pop_back();
    return false;
  }
  // The first element has no comma before it. For "[1,2]" the calls find "1", then ",", then "]",
  // and return true, true and false.
  if (frame.first) {
    frame.first = false;
    return true;
  }
  if (text_[pos_] != ',') {
    fail("expected `,` or `]`", pos_);
    return false;
  }
  ++pos_;       // separators are no tokens: a caller's error names the value
  return true;  // a "]" right after the comma is refused by the element's peek
}

bool Reader::next_member(std::string& key) { return next_key(key) && take_colon(); }

bool Reader::next_key(std::string& key) {
  if (failed()) return false;
  if (frames_.empty() || !frames_.back().is_object) {
    fail("next_key outside an object", pos_);
    return false;
  }
  Frame& frame = frames_.back();
  skip_space();
  if (at_end()) {
    fail_eof("an object");
    return false;
  }
  if (text_[pos_] == '}') {
    last_ = pos_++;
    frames_.pop_back();
    object_keys_.pop_back();
    return false;
  }
  if (frame.first) {
    frame.first = false;
  } else {
    if (text_[pos_] != ',') {
      fail("expected `,` or `}`", pos_);
      return false;
    }
    // After a comma a key is required: in {"a":1,} the closing brace was not accepted above, so it
    // fails below as a missing string key.
    ++pos_;
    skip_space();
    if (at_end()) {
      fail_eof("an object");
      return false;
    }
  }
  if (text_[pos_] != '"') {
    fail("expected a string key", pos_);
    return false;
  }
  // scan_string appends, so the previous member's key must go first; the caller can reuse one
  // string for the whole object.
  key.clear();
  if (!scan_string(key)) return false;
  if (duplicates_ == Duplicates::Reject && !object_keys_.back().insert(key).second) {
    fail_at_last(fmt::format("duplicate field `{}`", key));
    return false;
  }
  return true;
}

// Call it straight after next_key returns true; it does not look at the frames itself.
bool Reader::take_colon() {
  if (failed()) return false;
  skip_space();
  if (at_end()) {
    fail_eof("an object");
    return false;
  }
  if (text_[pos_] != ':') {
    fail("expected `:` after an object key", pos_);
    return false;
  }
  ++pos_;  // last_ stays on the key, which a caller's key error names
  return true;
}

// For a caller that accepts no further members: a comma here is an error, where next_key would go
// on to the next key.
bool Reader::end_object() {
  if (failed()) return false;
  if (frames_.empty() || !frames_.back().is_object) {
    fail("end_object outside an object", pos_);
    return false;
  }
  skip_space();
  if (at_end()) {
    fail_eof("an object");
    return false;
  }
  if (text_[pos_] != '}') {
    fail("expected `}`", pos_);
    return false;
  }
  last_ = pos_++;
  frames_.pop_back();
  object_keys_.pop_back();
  return true;
}

bool Reader::skip_value() {
  // Containers the caller already has open lie below this depth and are never closed here. For
  // [1,{"a":2}] from depth 0, the depth rises to 1, then 2 at the object; after the 2 both
  // containers close in the inner loop, and the depth is back at 0.
  const size_t base = frames_.size();
  std::string key;
  do {
    auto type = peek();
    if (!type) return false;
    bool ok = true;
    switch (*type) {
      case Type::Null: ok = read_null(); break;
      case Type::Boolean: ok = read_bool().has_value(); break;
      case Type::Number: ok = read_number().has_value(); break;
      case Type::String: ok = read_string().has_value(); break;
      case Type::Array: ok = begin_array(); break;
      case Type::Object: ok = begin_object(); break;
    }
    if (!ok) return false;
    // Close every container that ends here; stop where another value is due.
    while (frames_.size() > base) {
      bool more = frames_.back().is_object ? next_member(key) : next_element();
      // A false `more` means either a closed container or an error; without this test an error
      // would leave the frame in place and the loop would not end.
      if (failed()) return false;
      if (more) break;
    }
  } while (frames_.size() > base);
  return true;
}

// The value is consumed, so a following fail_at_last points at it. A container stays open with its
// frame pushed, and last_ is on its opening bracket; to read on, the caller must step through it.
std::optional<std::string> Reader::describe_value() {
  auto type = peek();
  if (!type) return std::nullopt;
  switch (*type) {
    case Type::Null:
      if (!read_null()) return std::nullopt;
      return "null";
    case Type::Boolean: {
      auto value = read_bool();
      if (!value) return std::nullopt;
      return *value ? "boolean `true`" : "boolean `false`";
    }
    case Type::Number: {
      auto number = read_number();
      if (!number) return std::nullopt;
      return describe(*number);
    }
    case Type::String: {
      auto text = read_string();
      if (!text) return std::nullopt;
      return describe_string(*text);
    }
    case Type::Array:
      if (!begin_array()) return std::nullopt;
      return "sequence";
    case Type::Object:
      if (!begin_object()) return std::nullopt;
      return "map";
  }
  return std::nullopt;
}

// Call it after the outermost value: "1 \n" passes, while "1 2" fails at offset 2.
bool Reader::finish() {
  if (failed()) return false;
  skip_space();
  if (!at_end()) {
    fail("trailing characters", pos_);
    return false;
  }
  return true;
}

}  // namespace strictjson
