// strictjson: a strict RFC 8259 pull reader over a byte buffer.
//
// The caller walks the document value by value (peek, read a scalar, open a container and step
// through it) and builds its own typed record, so every error, the reader's own syntax errors
// and the caller's typed errors alike, carries the byte position where reading stopped.
//
// Guarantees, because the text may come from an untrusted file:
// - Nesting deeper than the caller's limit is an error, never a deep recursion: nothing here
//   recurses, and `skip_value` walks any unread value with a loop.
// - A key repeated within one object is an error ("duplicate field `{}`"), unless the caller
//   allows repeats and checks the keys it reads itself.
// - Strings must be valid UTF-8, without raw control characters; escapes are resolved, and a
//   \u escape of a lone surrogate is an error.
//
// Errors are sticky: the first one is kept, every later call fails without touching the input.
//
// Positions: `line` is 1 plus the line feeds before the position; `column` counts bytes from 1
// after the last line feed. Errors raised after a token was consumed (a typed error of the
// caller, a duplicate key) point at the token's last byte (a key's closing quote, not its ":");
// syntax errors point at the offending byte; an unexpected end of the text points at the text's
// last byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace strictjson {

struct Position {
  size_t line = 1;
  size_t column = 1;
};

struct Error {
  std::string message;  // without the position
  size_t offset = 0;    // byte index into the text
  Position position;

  // "{message} at line {line} column {column}".
  std::string to_string() const;
};

enum class Type : uint8_t { Null, Boolean, Number, String, Array, Object };

// A number as read: an integer without a minus sign that fits 64 bits is unsigned; one with a
// minus sign that fits 64 bits is signed (minus zero excepted); everything else is a float.
struct Number {
  enum class Kind : uint8_t { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  uint64_t u = 0;  // Kind::Unsigned
  int64_t i = 0;   // Kind::Signed (always negative)
  double f = 0;    // Kind::Float
};

// "integer `-1`", "floating point `2.5`": how the typed errors name a number.
std::string describe(const Number& number);
// "string \"a\\\"b\"": the text in double quotes, quotes, backslashes and control bytes escaped.
std::string describe_string(std::string_view text);

class Reader {
 public:
  // Whether a key repeated within one object is an error, or left to the caller (a format that
  // only cares about the keys it reads).
  enum class Duplicates : uint8_t { Reject, Allow };

  // `text` must outlive the reader. `max_depth` is the deepest nesting of arrays and objects
  // allowed (the outermost container is depth 1).
  Reader(std::string_view text, size_t max_depth, Duplicates duplicates = Duplicates::Reject);

  // Skips white space and tells the type of the next value from its first byte, consuming
  // nothing of it. Fails at the end of the text or on a byte that cannot begin a value.
  std::optional<Type> peek();

  // Each reads the next value, which must be of its type (else a syntax error naming what was
  // expected).
  bool read_null();
  std::optional<bool> read_bool();
  std::optional<Number> read_number();
  std::optional<std::string> read_string();

  // Consumes "[" / "{"; fails when the nesting limit would be passed.
  bool begin_array();
  bool begin_object();
  // Call before every element of the innermost open array: true when an element follows (the
  // separating "," consumed); false when the array closed ("]" consumed) or on an error.
  bool next_element();
  // Call before every member of the innermost open object: true with the member's key read
  // and its ":" consumed; false when the object closed ("}" consumed) or on an error.
  bool next_member(std::string& key);
  // next_member in two steps, for a caller that judges the key before the ":" is looked at:
  // next_key reads the key (duplicates refused) and take_colon consumes the ":" after it.
  bool next_key(std::string& key);
  bool take_colon();
  // Consumes the "}" that must close the innermost open object now (else "expected `}`").
  bool end_object();

  // Reads and discards the next value, containers included, checking its syntax.
  bool skip_value();
  // Reads the next value far enough to name it for a typed error: a scalar whole ("null",
  // "boolean `true`", describe(), describe_string()), a container only its opening bracket
  // ("sequence", "map").
  std::optional<std::string> describe_value();

  // Succeeds when only white space (space, tab, line feed, carriage return) is left;
  // otherwise fails with "trailing characters" at the first other byte.
  bool finish();

  // Records a caller's error at the last byte of the last token read: the value just read, or
  // after next_member the key's closing quote (separators "," and ":" are not tokens).
  void fail_at_last(std::string message);
  // Records a caller's error at the next byte that is not white space (syntax errors).
  void fail_at_next(std::string message);

  bool failed() const { return error_.has_value(); }
  // Valid only when failed().
  const Error& error() const { return *error_; }

  // Byte index of the next unread byte.
  size_t offset() const { return pos_; }

 private:
  struct Frame {
    bool is_object = false;
    bool first = true;  // no element or member read yet
  };

  void fail(std::string message, size_t offset);
  void skip_space();
  bool at_end() const { return pos_ >= text_.size(); }
  bool begin_container(bool is_object);
  bool read_literal(std::string_view word);
  bool scan_string(std::string& out);
  bool scan_number(Number& out);
  void fail_eof(std::string_view inside);

  std::string_view text_;
  size_t pos_ = 0;
  size_t last_ = 0;  // index of the last byte consumed
  size_t max_depth_;
  Duplicates duplicates_;
  std::vector<Frame> frames_;
  // The keys met so far, one set per open object (innermost last); arrays carry none, so a
  // deep array nesting costs two bytes a level.
  std::vector<std::unordered_set<std::string>> object_keys_;
  std::optional<Error> error_;
};

// Line and column of a byte index in `text` (the rule above).
Position position_of(std::string_view text, size_t offset);

}  // namespace strictjson
