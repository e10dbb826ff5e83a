/*
 * Cuts the trailer block out of a raw commit message and turns its co-author lines into identities
 * mapped through the mailmap. Building a CoAuthors runs the block search once; each call of its
 * next() then pulls trailers from the reader until one has the right key and a decodable identity.
 * The block and the reader's rest are views into the caller's message, which must outlive them,
 * while trailers and identities own their text.
 */
#include "data/history/trailers.h"

#include <vector>

#include "data/history/mailmap.h"

namespace rg::git {
namespace {

bool is_block_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool is_blank(std::string_view line) {
  for (char c : line)
    if (!is_block_space(c)) return false;
  return true;
}

bool is_key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Position of the ":" ending a key at the start of `line` (key characters, then optional spaces
// or tabs), or npos.
size_t key_colon(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && is_key_char(line[i])) ++i;
  if (i == 0) return std::string_view::npos;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // Spaces may stand between key and colon: "Signed-off-by : x" gives 14. In "See also: x" the "a"
  // after the space ends the search with npos.
  return i < line.size() && line[i] == ':' ? i : std::string_view::npos;
}

// The line starting at `pos` (up to the next LF, a CR before it or at the very end dropped),
// and the position after it.
std::string_view line_at(std::string_view text, size_t pos, size_t& next) {
  size_t eol = text.find('\n', pos);
  std::string_view line;
  if (eol == std::string_view::npos) {
    line = text.substr(pos);
    next = text.size();
  } else {
    line = text.substr(pos, eol - pos);
    next = eol + 1;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The body: what follows the first blank line (a line break directly followed by another).
std::string_view message_body(std::string_view message) {
  // Only a truly empty line ends the subject, so a line of spaces does not. "fix\n\nwhy" gives
  // "why"; LF CR LF separates as well.
  for (size_t i = message.find('\n'); i != std::string_view::npos; i = message.find('\n', i + 1)) {
    size_t after = i + 1;
    if (after < message.size() && message[after] == '\n') return message.substr(after + 1);
    if (after + 1 < message.size() && message[after] == '\r' && message[after + 1] == '\n')
      return message.substr(after + 2);
  }
  return {};
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string_view find_trailer_block(std::string_view message) {
  std::string_view body = message_body(message);
  if (body.empty()) return {};

  struct Line {
    size_t start;
    std::string_view text;
  };
  // Start offsets are kept so that the block can be returned as a view into the body.
  std::vector<Line> lines;
  for (size_t pos = 0; pos < body.size();) {
    size_t next;
    std::string_view text = line_at(body, pos, next);
    lines.push_back({pos, text});
    pos = next;
  }

  size_t end = lines.size();
  while (end > 0 && is_blank(lines[end - 1].text)) --end;
  if (end == 0) return {};

  // The scan runs bottom up, so an indented line is met before the line it continues. `pending`
  // holds such lines until that line shows whether they belong to a trailer or to prose.
  size_t trailers = 0, non_trailers = 0, pending = 0;
  bool recognised = false;
  size_t top = end;
  // Stops at the blank line above the last paragraph, or at the body's start. No line in the loop
  // is empty, which front() relies on.
  while (top > 0 && !is_blank(lines[top - 1].text)) {
    std::string_view line = lines[--top].text;
    if (starts_with(line, "Signed-off-by: ") || starts_with(line, "(cherry picked from commit ")) {
      ++trailers;
      pending = 0;
      recognised = true;
    } else if (key_colon(line) != std::string_view::npos) {
      ++trailers;
      pending = 0;
    } else if (is_block_space(line.front())) {
      ++pending;
    } else {
      non_trailers += 1 + pending;
      pending = 0;
    }
  }
  // Indented lines at the top of the paragraph continue nothing and count as prose.
  non_trailers += pending;
  // Without a recognised line, a single prose line rules the block out. With one, prose may be up
  // to three times the trailers: one sign-off among 3 prose lines passes, among 4 it fails.
  bool is_block =
      (trailers >= 1 && non_trailers == 0) || (recognised && 3 * trailers >= non_trailers);
  if (!is_block) return {};
  return body.substr(lines[top].start);
}

std::optional<Trailer> TrailerReader::next() {
  while (!rest_.empty()) {
    size_t next;
    std::string_view line = line_at(rest_, 0, next);
    rest_.remove_prefix(next);
    size_t colon = key_colon(line);
    if (line.size() < 2 || colon == std::string_view::npos) continue;

    Trailer trailer;
    trailer.key = std::string(trim_unicode_space(line.substr(0, colon)));
    auto add_part = [&](std::string_view part) {
      part = trim_unicode_space(part);
      if (part.empty()) return;
      if (!trailer.value.empty()) trailer.value += ' ';
      trailer.value.append(part);
    };
    add_part(line.substr(colon + 1));
    // Folds indented lines into the value: "Key: A" followed by "  B" gives "A B". A line that
    // ends the value is not consumed, so the next call starts with it.
    while (!rest_.empty()) {
      size_t after;
      std::string_view cont = line_at(rest_, 0, after);
      if (cont.empty() || is_blank(cont) || !is_block_space(cont.front())) break;
      add_part(cont);
      rest_.remove_prefix(after);
    }
    return trailer;
  }
  return std::nullopt;
}

std::optional<AuthorIdentity> decode_identity(std::string_view value) {
  value = value.substr(0, value.find('\n'));
  size_t close = value.rfind('>');
  if (close == std::string_view::npos) return std::nullopt;
  size_t open = value.substr(0, close).find('<');
  if (open == std::string_view::npos) return std::nullopt;
  // Doubled brackets are stripped on both sides: in "A <<b>>" the start moves from 3 to 4 and the
  // end from 6 to 5, leaving "b". "A <>" is accepted with an empty e-mail.
  size_t email_start = open + 1;
  while (email_start < close && value[email_start] == '<') ++email_start;
  size_t email_end = close;
  while (email_end > open + 1 && value[email_end - 1] == '>') --email_end;
  if (email_start > email_end) return std::nullopt;
  std::string_view name = value.substr(0, open);
  if (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return AuthorIdentity{std::string(name),
                        std::string(value.substr(email_start, email_end - email_start))};
}

std::optional<AuthorIdentity> CoAuthors::next() {
  while (std::optional<Trailer> trailer = reader_.next()) {
    // Other trailers and undecodable values are passed over, not reported. The same person named
    // twice is returned twice.
    if (!ascii_iequals(trailer->key, "co-authored-by")) continue;
    std::optional<AuthorIdentity> identity = decode_identity(trailer->value);
    if (!identity) continue;
    AuthorIdentity resolved;
    mailmap_->resolve(trim_unicode_space(identity->name), trim_unicode_space(identity->email),
                      resolved.name, resolved.email);
    return resolved;
  }
  return std::nullopt;
}

}  // namespace rg::git
