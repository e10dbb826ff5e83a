#include "data/manifest/toml_document.h"

#include <fmt/format.h>

#include <sstream>

namespace rg {
namespace {

// The TOML library's parser recurses once per part of a dotted key ("[a.a.a...]"): a key of
// 40,000 parts overflowed the stack (AddressSanitizer build; 100,000 in a plain one). A key lies
// on one line, so the dots of a line outside strings and comments bound its parts; floats add
// theirs too, and no manifest has a line of a thousand of them.
constexpr size_t kMaxDotsPerLine = 1024;

bool has_overlong_dotted_line(std::string_view text) {
  enum class In { Code, Comment, Basic, Literal, MultiBasic, MultiLiteral } in = In::Code;
  size_t dots = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const std::string_view rest = text.substr(i);
    if (c == '\n') {
      dots = 0;
      if (in == In::Comment || in == In::Basic || in == In::Literal) in = In::Code;
      continue;
    }
    switch (in) {
      case In::Code:
        if (c == '#') in = In::Comment;
        if (c == '"') in = rest.starts_with("\"\"\"") ? (i += 2, In::MultiBasic) : In::Basic;
        if (c == '\'') in = rest.starts_with("'''") ? (i += 2, In::MultiLiteral) : In::Literal;
        if (c == '.' && ++dots > kMaxDotsPerLine) return true;
        break;
      case In::Comment: break;
      case In::Basic:
      case In::MultiBasic:
        if (c == '\\') {
          ++i;  // the escaped byte; a line feed there still starts a new line
          if (i < text.size() && text[i] == '\n') dots = 0;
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
  if (has_overlong_dotted_line(text))
    return Error(fmt::format("a line has more than {} dotted key parts", kMaxDotsPerLine));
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
