#include "data/manifest/toml_document.h"

#include <fmt/format.h>

#include <sstream>

namespace rg {
namespace {

// The TOML library's parser recurses once per part of a dotted key ("[a.a.a...]"): a key of
// 40,000 parts overflowed the stack (AddressSanitizer build; 100,000 in a plain one). Only the
// dots of one dotted key count: a key cannot hold ",", "=", brackets, braces, a comment or a line
// break, so those end it, and the dots of a line of floats ("1.5, 2.5, ...") are one per value.
constexpr size_t kMaxDotsPerKey = 1024;

bool has_overlong_dotted_key(std::string_view text) {
  enum class In { Code, Comment, Basic, Literal, MultiBasic, MultiLiteral } in = In::Code;
  size_t dots = 0;  // dots since the last character that no dotted key can hold
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const std::string_view rest = text.substr(i);
    if (c == '\n') {
      if (in == In::Code || in == In::Comment) dots = 0;
      if (in == In::Comment || in == In::Basic || in == In::Literal) in = In::Code;
      continue;
    }
    switch (in) {
      case In::Code:
        switch (c) {
          case '#': in = In::Comment; break;
          // Quoted parts of a key ("a"."b") keep the count going.
          case '"': in = rest.starts_with("\"\"\"") ? (i += 2, In::MultiBasic) : In::Basic; break;
          case '\'': in = rest.starts_with("'''") ? (i += 2, In::MultiLiteral) : In::Literal; break;
          case '.':
            if (++dots > kMaxDotsPerKey) return true;
            break;
          case ',':
          case '=':
          case '[':
          case ']':
          case '{':
          case '}': dots = 0; break;
          default: break;
        }
        break;
      case In::Comment: break;
      case In::Basic:
      case In::MultiBasic:
        if (c == '\\') {
          ++i;  // the escaped byte
        } else if (in == In::Basic ? c == '"' : rest.starts_with("\"\"\"")) {
          if (in == In::MultiBasic) i += 2;
          in = In::Code;
        }
        break;
      case In::Literal:
      case In::MultiLiteral:
        if (in == In::Literal ? c == '\'' : rest.starts_with("'''")) {
          if (in == In::MultiLiteral) i += 2;
          in = In::Code;
        }
        break;
    }
  }
  return false;
}

}  // namespace

Result<toml::table> parse_toml(std::string_view text) {
  if (has_overlong_dotted_key(text))
    return Error(fmt::format("a dotted key has more than {} dots", kMaxDotsPerKey));
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& e) {
    const auto& where = e.source().begin;
    return Error(fmt::format("{} at line {} column {}", e.description(), where.line, where.column));
  }
}

std::string_view toml_type_name(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "table";
    case toml::node_type::array: return "array";
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::date: return "date";
    case toml::node_type::time: return "time";
    case toml::node_type::date_time: return "date-time";
    case toml::node_type::none: return "none";
  }
  return "value";
}

}  // namespace rg
