/*
 * Turns a YamlValue tree into block-style YAML text. Callers build the tree with the static
 * makers, add and push; emit_yaml then checks its strings for UTF-8 and walks it. mapping_entries
 * and sequence_items hand each child to value_after_indicator, which calls back into them for
 * nested blocks, while the output gathers in Emitter::out. Texts go through yaml_scalar_style,
 * which picks a style with the number matchers and character checks. The UTF-8 check has to come
 * first, because the escaping code ignores decoding failures.
 */
#include "render/yaml_emitter.h"

#include <fmt/format.h>

#include <cmath>

#include "render/float_text.h"
#include "util/utf8.h"

namespace rg {
namespace {

// The character at `i`, advancing past it; false on an invalid sequence.
bool next_char(std::string_view s, size_t& i, char32_t& cp) {
  size_t length = utf8_sequence_length(s, i);
  // `i` stays where it is on failure. The text checks advance only through this function, so they
  // must leave their loops on false.
  if (length == 0) return false;
  cp = decode_utf8(s.substr(i, length)).code;
  i += length;
  return true;
}

// YAML's printable set, without the byte-order mark, which a reader would take for a marker.
bool printable(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c == 0x85 ||
         (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// A cursor over a text for the number patterns below; each pattern is matched greedily, which
// gives the same answer as backtracking for these patterns (no run is followed by a character of
// its own set).
struct Scan {
  std::string_view s;
  size_t i = 0;

  bool done() const { return i == s.size(); }
  bool eat(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool eat_one_of(std::string_view set) {
    if (i < s.size() && set.find(s[i]) != std::string_view::npos) {
      ++i;
      return true;
    }
    return false;
  }
  // Takes the longest run of characters from `set` and returns its length. Zero is no failure
  // here: a caller that needs at least one character compares the result itself.
  size_t run(std::string_view set) {
    size_t start = i;
    while (eat_one_of(set)) {
    }
    return i - start;
  }
  void sign() { eat_one_of("+-"); }
};

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kDigitsUnderscore = "0123456789_";

// Whole-text matchers. Readers differ in the schema they resolve plain scalars with, so a text is
// quoted when it matches the numbers of either the YAML 1.2 core schema or YAML 1.1.

// 1.2 core int and float: [-+]?[0-9]+, 0o[0-7]+, 0x[0-9a-fA-F]+,
// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?. Whatever the value: 007, 1e999.
bool core_number(std::string_view text) {
  // Each prefix gets a fresh Scan, since a failed attempt may already have eaten the 0. No sign is
  // accepted before these prefixes.
  for (auto [prefix, alphabet] : {std::pair{"0o", "01234567"}, {"0x", "0123456789abcdefABCDEF"}}) {
    Scan scan{text};
    if (scan.eat(prefix[0]) && scan.eat(prefix[1]) && scan.run(alphabet) > 0 && scan.done())
      return true;
  }
  Scan scan{text};
  scan.sign();
  size_t whole = scan.run(kDigits);
  if (scan.eat('.')) {
    // Digits may be missing on one side of the dot but not on both: "1." and ".5" match, "." does
    // not.
    if (scan.run(kDigits) == 0 && whole == 0) return false;
  } else if (whole == 0) {
    return false;
  }
  if (scan.eat_one_of("eE")) {
    scan.sign();
    if (scan.run(kDigits) == 0) return false;
  }
  return scan.done();
}

// The sexagesimal tail of YAML 1.1: (:[0-5]?[0-9])+; true when at least one group was read.
bool base60_groups(Scan& scan) {
  size_t groups = 0;
  while (scan.eat(':')) {
    // Two digits are tried first and must be 00 to 59, else one digit is taken. In "1:75" the
    // group is only ":7", so the 5 is left over and the caller's done() fails.
    if (scan.i + 1 < scan.s.size() && scan.s[scan.i] >= '0' && scan.s[scan.i] <= '5' &&
        kDigits.find(scan.s[scan.i + 1]) != std::string_view::npos) {
      scan.i += 2;
    } else if (!scan.eat_one_of(kDigits)) {
      return false;
    }
    ++groups;
  }
  return groups > 0;
}

// 1.1 int: [-+]? then 0b[0-1_]+, 0x[0-9a-fA-F_]+, 0[0-7_]+, 0, [1-9][0-9_]* or
// [1-9][0-9_]*(:[0-5]?[0-9])+ (base 60, 1:30).
bool yaml11_int(std::string_view text) {
  Scan start{text};
  start.sign();
  for (auto [prefix, alphabet] : {std::pair{"0b", "01_"}, {"0x", "0123456789abcdefABCDEF_"}}) {
    Scan scan = start;
    if (scan.eat(prefix[0]) && scan.eat(prefix[1]) && scan.run(alphabet) > 0 && scan.done())
      return true;
  }
  Scan scan = start;
  // A leading zero means 0 alone or octal, so "010" matches and "08" does not; core_number still
  // catches "08" as a decimal.
  if (scan.eat('0')) return scan.done() || (scan.run("01234567_") > 0 && scan.done());
  if (!scan.eat_one_of("123456789")) return false;
  scan.run(kDigitsUnderscore);
  return scan.done() || (base60_groups(scan) && scan.done());
}

// 1.1 float: [-+]?([0-9][0-9_]*)?\.[0-9._]*([eE][-+][0-9]+)? (the published pattern allows
// further dots after the first, common readers underscores: both are taken) and the base 60
// [-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\.[0-9_]*.
bool yaml11_float(std::string_view text) {
  Scan start{text};
  start.sign();
  Scan scan = start;
  if (scan.eat_one_of(kDigits)) scan.run(kDigitsUnderscore);
  if (scan.eat('.')) {
    // Taking further dots makes a version such as "1.2.3" count as a number, so it is quoted. An
    // exponent here needs its sign: "1.5e3" fails this matcher and is caught by core_number.
    scan.run("0123456789._");
    if (scan.eat_one_of("eE") && !(scan.eat_one_of("+-") && scan.run(kDigits) > 0)) return false;
    return scan.done();
  }
  // No dot followed the first digits, so start again after the sign and try base 60: "1:30.5"
  // reads 1, the group ":30", the dot and 5.
  scan = start;
  if (!scan.eat_one_of(kDigits)) return false;
  scan.run(kDigitsUnderscore);
  if (!base60_groups(scan) || !scan.eat('.')) return false;
  scan.run(kDigitsUnderscore);
  return scan.done();
}

// Whether `text`, written plain, would read back as something other than a text. The YAML 1.1
// booleans (yes, on, ...) and timestamps are left plain.
bool reads_as_other_type(std::string_view text) {
  // The empty text is in the list because a plain scalar with nothing in it reads as null; quoted,
  // it becomes ''.
  static constexpr std::string_view kWords[] = {
      "",      "~",     "null",  "Null",  "NULL", "true", "True",  "TRUE",
      "false", "False", "FALSE", ".inf",  ".Inf", ".INF", "-.inf", "-.Inf",
      "-.INF", "+.inf", "+.Inf", "+.INF", ".nan", ".NaN", ".NAN"};
  for (std::string_view w : kWords)
    if (text == w) return true;
  return core_number(text) || yaml11_int(text) || yaml11_float(text);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Whether `text` can stand unquoted without a reader finding syntax in it. What type it would
// resolve to is not asked here: "true" passes.
bool plain_allowed(std::string_view text) {
  if (text.empty() || is_blank(text.front()) || is_blank(text.back())) return false;
  // At the start of a line these can be document markers, and a root text or a top-level key does
  // start at column 0.
  if (text.starts_with("---") || text.starts_with("...")) return false;
  constexpr std::string_view kIndicators = ",[]{}#&*!|>'\"%@`";
  if (kIndicators.find(text[0]) != std::string_view::npos) return false;
  // These three are indicators only before a blank or at the end: "-x" may stay plain, "- x" and a
  // lone "-" may not.
  if (text[0] == '-' || text[0] == '?' || text[0] == ':') {
    if (text.size() == 1 || is_blank(text[1])) return false;
  }
  if (text.back() == ':') return false;
  // A colon and space would start a mapping value, and a space and hash a comment. "a:b" and "a#b"
  // stay plain.
  if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos)
    return false;
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    if (!next_char(text, i, cp)) return false;
    // Tabs and the Unicode line separators read differently between YAML versions: quote them.
    if (!printable(cp) || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0x85 || cp == 0x2028 ||
        cp == 0x2029)
      return false;
  }
  return true;
}

// Single quotes have no escapes except the doubled quote, so a character that needs one rules the
// style out, and so does a line break, which would be folded. Tabs pass.
bool single_quotable(std::string_view text) {
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    if (!next_char(text, i, cp)) return false;
    if (!printable(cp) || cp == '\n' || cp == '\r' || cp == 0x85 || cp == 0x2028 || cp == 0x2029)
      return false;
  }
  return true;
}

// The literal style is for texts with a line break whose characters can all be written raw, as a
// block has no escapes. A carriage return is refused because readers would normalize it to a line
// feed.
bool literal_allowed(std::string_view text) {
  if (text.find('\n') == std::string_view::npos) return false;
  // A text of line breaks alone has no content line to carry the indentation; it ends up double
  // quoted.
  if (text.find_first_not_of('\n') == std::string_view::npos) return false;
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    if (!next_char(text, i, cp)) return false;
    if (cp == '\n') continue;
    if (!printable(cp) || cp == '\r' || cp == 0x85 || cp == 0x2028 || cp == 0x2029) return false;
  }
  return true;
}

void append_double_quoted(std::string& out, std::string_view text) {
  out += '"';
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    next_char(text, i, cp);  // validated before emission
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case 0x00: out += "\\0"; continue;
      case 0x07: out += "\\a"; continue;
      case 0x08: out += "\\b"; continue;
      case 0x09: out += "\\t"; continue;
      case 0x0A: out += "\\n"; continue;
      case 0x0B: out += "\\v"; continue;
      case 0x0C: out += "\\f"; continue;
      case 0x0D: out += "\\r"; continue;
      case 0x1B: out += "\\e"; continue;
      case 0x85: out += "\\N"; continue;
      case 0x2028: out += "\\L"; continue;
      case 0x2029: out += "\\P"; continue;
      default: break;
    }
    if (printable(cp)) {
      out.append(text.substr(start, i - start));
    } else if (cp <= 0xFF) {
      out += fmt::format("\\x{:02X}", static_cast<uint32_t>(cp));
    } else if (cp <= 0xFFFF) {
      out += fmt::format("\\u{:04X}", static_cast<uint32_t>(cp));
    } else {
      out += fmt::format("\\U{:08X}", static_cast<uint32_t>(cp));
    }
  }
  out += '"';
}

class Emitter {
 public:
  std::string out;

  // `indent` is the column where the keys or dashes of this block stand. `first_inline` says that
  // the cursor is already at that column, so the first entry gets no indentation.
  void mapping_entries(const YamlValue& map, size_t indent, bool first_inline);
  void sequence_items(const YamlValue& seq, size_t indent, bool first_inline);
  // Writes " value\n" (or the nested block) after a key or a "-".
  void value_after_indicator(const YamlValue& value, size_t indent, bool in_sequence);

  // Writes a space, the styled text and a line end; the key code and emit_yaml strip that leading
  // space and rely on its being there.
  void text_scalar(std::string_view text, size_t content_indent);
};

}  // namespace

// The friend that YamlValue names, through which the functions here reach its private members. It
// has to stay outside the unnamed namespace, or it would be a different type from the one
// befriended.
struct YamlAccess {
  using Kind = YamlValue::Kind;
  static Kind kind(const YamlValue& v) { return v.kind_; }
  static const std::string& scalar(const YamlValue& v) { return v.scalar_; }
  static const auto& entries(const YamlValue& v) { return v.entries_; }
  static const auto& items(const YamlValue& v) { return v.items_; }
};

// The order of the tests matters. "12" passes plain_allowed, so the type test must come before it.
// Once literal is ruled out, a text with a line break goes straight to double quotes, where \n
// keeps it exact: "a\r\nb" takes that path.
YamlScalarStyle yaml_scalar_style(std::string_view text) {
  if (literal_allowed(text)) return YamlScalarStyle::Literal;
  if (text.find('\n') != std::string_view::npos) return YamlScalarStyle::DoubleQuoted;
  if (reads_as_other_type(text)) return YamlScalarStyle::SingleQuoted;
  if (plain_allowed(text)) return YamlScalarStyle::Plain;
  if (single_quotable(text)) return YamlScalarStyle::SingleQuoted;
  return YamlScalarStyle::DoubleQuoted;
}

namespace {

void Emitter::text_scalar(std::string_view text, size_t content_indent) {
  switch (yaml_scalar_style(text)) {
    case YamlScalarStyle::Plain:
      out += ' ';
      out.append(text);
      out += '\n';
      return;
    case YamlScalarStyle::SingleQuoted:
      out += " '";
      for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
      }
      out += "'\n";
      return;
    case YamlScalarStyle::DoubleQuoted:
      out += ' ';
      append_double_quoted(out, text);
      out += '\n';
      return;
    case YamlScalarStyle::Literal: break;
  }
  out += " |";
  // Leading blanks or an empty first line would be taken for the indentation: state it.
  if (text[0] == ' ' || text[0] == '\n') out += '2';
  // The chomping mark records the final line breaks: "a" on the last line without a break gives
  // "|-", exactly one break gives "|", and two or more give "|+", which keeps them all.
  if (text.back() != '\n') {
    out += '-';
  } else if (text.size() >= 2 && text[text.size() - 2] == '\n') {
    out += '+';
  }
  out += '\n';
  std::string_view body = text;
  // The loop ends every line with a break, so one final break is taken off first; "a\n\n" becomes
  // the lines "a" and "".
  if (body.back() == '\n') body.remove_suffix(1);
  while (true) {
    size_t nl = body.find('\n');
    std::string_view line = body.substr(0, nl);
    if (!line.empty()) {
      out.append(content_indent, ' ');
      out.append(line);
    }
    out += '\n';
    if (nl == std::string_view::npos) break;
    body.remove_prefix(nl + 1);
  }
}

void Emitter::value_after_indicator(const YamlValue& value, size_t indent, bool in_sequence) {
  using K = YamlAccess::Kind;
  switch (YamlAccess::kind(value)) {
    case K::Plain:
      out += ' ';
      // Written without quoting or checks beyond UTF-8, so the maker of a plain value must pass
      // valid one-line YAML.
      out += YamlAccess::scalar(value);
      out += '\n';
      return;
    case K::Text: text_scalar(YamlAccess::scalar(value), indent + 2); return;
    case K::Mapping:
      // An empty collection needs the flow form: with nothing after the indicator, the value would
      // read back as null.
      if (YamlAccess::entries(value).empty()) {
        out += " {}\n";
      } else if (in_sequence) {
        out += ' ';
        // The first key follows "- " on the same line, and later keys are indented by two more
        // columns to line up with it.
        mapping_entries(value, indent + 2, true);
      } else {
        out += '\n';
        mapping_entries(value, indent + 2, false);
      }
      return;
    case K::Sequence:
      if (YamlAccess::items(value).empty()) {
        out += " []\n";
      } else if (in_sequence) {
        out += ' ';
        sequence_items(value, indent + 2, true);
      } else {
        // A sequence under a key is not indented: its items stand at the key's column.
        out += '\n';
        sequence_items(value, indent, false);
      }
      return;
  }
}

void Emitter::mapping_entries(const YamlValue& map, size_t indent, bool first_inline) {
  bool first = true;
  for (const auto& [key, value] : YamlAccess::entries(map)) {
    if (!(first && first_inline)) out.append(indent, ' ');
    first = false;
    // Keys are the document's own ASCII names; style them like any text, on one line.
    std::string key_text;
    {
      // A separate Emitter styles the key, so that the space before it and the line end after it
      // can be cut off: " name\n" becomes "name".
      Emitter key_emitter;
      key_emitter.text_scalar(key, indent + 2);
      key_text = key_emitter.out.substr(1, key_emitter.out.size() - 2);
    }
    out += key_text;
    out += ':';
    value_after_indicator(value, indent, false);
  }
}

void Emitter::sequence_items(const YamlValue& seq, size_t indent, bool first_inline) {
  bool first = true;
  for (const YamlValue& item : YamlAccess::items(seq)) {
    if (!(first && first_inline)) out.append(indent, ' ');
    first = false;
    out += '-';
    value_after_indicator(item, indent, true);
  }
}

// Checks keys, texts and plain values alike, going down recursively and stopping at the first
// invalid string.
bool tree_is_utf8(const YamlValue& value) {
  using K = YamlAccess::Kind;
  switch (YamlAccess::kind(value)) {
    case K::Text:
    case K::Plain: return is_valid_utf8(YamlAccess::scalar(value));
    case K::Mapping:
      for (const auto& [key, v] : YamlAccess::entries(value))
        if (!is_valid_utf8(key) || !tree_is_utf8(v)) return false;
      return true;
    case K::Sequence:
      for (const YamlValue& v : YamlAccess::items(value))
        if (!tree_is_utf8(v)) return false;
      return true;
  }
  return false;
}

}  // namespace

YamlValue YamlValue::text(std::string_view text) {
  YamlValue v(Kind::Text);
  v.scalar_ = std::string(text);
  return v;
}

YamlValue YamlValue::plain(std::string_view text) {
  YamlValue v(Kind::Plain);
  v.scalar_ = std::string(text);
  return v;
}

YamlValue YamlValue::count(uint64_t value) { return plain(fmt::format("{}", value)); }
YamlValue YamlValue::integer(int64_t value) { return plain(fmt::format("{}", value)); }

YamlValue YamlValue::number(double value) {
  // The non-finite values are handled here with YAML's own spellings, so float_text is given
  // finite numbers only.
  if (std::isnan(value)) return plain(".nan");
  if (std::isinf(value)) return plain(value > 0 ? ".inf" : "-.inf");
  return plain(float_text(value));
}

// The reference points into the vector, so the next add to the same mapping may invalidate it:
// finish filling a nested value before adding its sibling. Keys are not compared, and a repeated
// key is written twice.
YamlValue& YamlValue::add(std::string_view key, YamlValue value) {
  entries_.emplace_back(std::string(key), std::move(value));
  return entries_.back().second;
}

// As with add, the returned reference holds only until the next push to the same sequence.
YamlValue& YamlValue::push(YamlValue item) {
  items_.push_back(std::move(item));
  return items_.back();
}

Result<std::string> emit_yaml(const YamlValue& root) {
  if (!tree_is_utf8(root)) return Error("the YAML document holds text that is not valid UTF-8");
  Emitter emitter;
  emitter.out.reserve(128);
  using K = YamlAccess::Kind;
  switch (YamlAccess::kind(root)) {
    case K::Mapping:
      if (YamlAccess::entries(root).empty()) {
        emitter.out = "{}\n";
      } else {
        emitter.mapping_entries(root, 0, true);
      }
      break;
    case K::Sequence:
      if (YamlAccess::items(root).empty()) {
        emitter.out = "[]\n";
      } else {
        emitter.sequence_items(root, 0, true);
      }
      break;
    case K::Text:
    case K::Plain:
      emitter.value_after_indicator(root, 0, false);
      // A root scalar follows no key or dash, so the separating space is removed.
      emitter.out.erase(0, 1);
      break;
  }
  // `out` is a member, not a local variable, so without the move the whole text would be copied.
  return std::move(emitter.out);
}

}  // namespace rg
