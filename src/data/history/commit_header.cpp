/*
 * Decodes the text of a raw commit: its header fields, hex ids, and the time, name and email of a
 * signature line. The string views handed out point into the caller's text, which must outlive
 * them, and malformed input gives nullopt or false.
 */
#include "data/history/commit_header.h"

namespace rg::git {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<CommitHeader::Field> CommitHeader::next() {
  while (!rest_.empty()) {
    size_t eol = rest_.find('\n');
    std::string_view line = rest_.substr(0, eol);
    rest_.remove_prefix(eol == std::string_view::npos ? rest_.size() : eol + 1);
    if (line.empty()) return std::nullopt;  // the header's blank line
    // A line starting with a space continues the previous field; it is skipped, so a multi-line
    // value yields only its first line.
    if (line.front() == ' ') continue;
    size_t space = line.find(' ');
    if (space == std::string_view::npos) return Field{line, {}};
    return Field{line.substr(0, space), line.substr(space + 1)};
  }
  return std::nullopt;
}

std::optional<std::string_view> header_value(std::string_view raw, std::string_view name) {
  CommitHeader header(raw);
  // The first field of that name wins, and the message is not searched because next() stops at the
  // blank line.
  while (std::optional<CommitHeader::Field> field = header.next())
    if (field->name == name) return field->value;
  return std::nullopt;
}

std::optional<ObjectId> parse_hex_id(std::string_view hex) {
  // The exact length keeps both digit reads below in range.
  if (hex.size() != 2 * GIT_OID_RAWSZ) return std::nullopt;
  ObjectId id;
  for (size_t i = 0; i < GIT_OID_RAWSZ; ++i) {
    int hi = hex_digit(hex[2 * i]), lo = hex_digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    id.bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return id;
}

std::optional<int64_t> signature_time(std::string_view value) {
  size_t close = value.rfind('>');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = trim(value.substr(close + 1));
  bool negative = !rest.empty() && rest.front() == '-';
  if (negative) rest.remove_prefix(1);
  uint64_t magnitude = 0;
  size_t digits = 0;
  // Stops at the first non-digit, so in "> 1700000000 +0100" the zone is ignored.
  for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
    uint64_t d = static_cast<uint64_t>(rest[digits] - '0');
    // Tested before multiplying, since an unsigned overflow would wrap unnoticed.
    if (magnitude > (UINT64_MAX - d) / 10) return std::nullopt;
    magnitude = magnitude * 10 + d;
  }
  if (digits == 0) return std::nullopt;
  // Applies to negative times too, so the negation cannot overflow; -2^63 itself is refused.
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  int64_t seconds = static_cast<int64_t>(magnitude);
  return negative ? -seconds : seconds;
}

bool signature_identity(std::string_view value, std::string_view& name, std::string_view& email) {
  // The last "<" and ">" of the line, so that a name holding "<" still decodes.
  size_t close = value.rfind('>');
  if (close == std::string_view::npos) return false;
  // "A <B <a@b>" gives the name "A <B" and the email "a@b".
  size_t open = value.substr(0, close).rfind('<');
  if (open == std::string_view::npos) return false;
  name = trim(value.substr(0, open));
  email = trim(value.substr(open + 1, close - open - 1));
  return true;
}

}  // namespace rg::git
