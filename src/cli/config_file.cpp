#include "cli/config_file.h"

#include <fmt/format.h>

#include "cli/arg_parser.h"
#include "platform/environment.h"
#include "strictjson/reader.h"
#include "util/file_read.h"
#include "util/utf8.h"

namespace rg {
namespace {

// The first code point that is not Unicode white space; absent when there is none. `text`
// must be valid UTF-8.
std::optional<char32_t> first_non_space(std::string_view text) {
  while (!text.empty()) {
    const Utf8Char c = decode_utf8(text);
    if (!is_unicode_space(c.code)) return c.code;
    text.remove_prefix(c.length);
  }
  return std::nullopt;
}

// The path as messages show it: bytes that are not UTF-8 become U+FFFD.
std::string shown(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

// Blanks text[from, to) except line feeds.
void blank(std::string& text, size_t from, size_t to) {
  for (size_t i = from; i < to && i < text.size(); ++i) {
    if (text[i] != '\n') text[i] = ' ';
  }
}

// Blanks a comment that starts at `at` ("#", "//" or "/*"); returns where the walk goes on,
// or npos for the end of the text. `ok` turns false for a "/" that opens no comment.
size_t blank_comment(std::string& text, size_t at, bool& ok) {
  size_t line_end = [&](size_t from) {
    size_t nl = text.find('\n', from);
    return nl == std::string::npos ? text.size() : nl;
  }(at);
  if (text[at] == '#') {
    blank(text, at, line_end);
    return line_end;
  }
  text[at] = ' ';
  if (at + 1 == text.size()) return text.size();
  if (text[at + 1] == '/') {
    blank(text, at + 1, line_end);
    return line_end;
  }
  if (text[at + 1] == '*') {
    size_t close = text.find("*/", at + 2);
    size_t end = close == std::string::npos ? text.size() : close + 2;
    blank(text, at + 1, end);
    return end;
  }
  ok = false;
  return text.size();
}

}  // namespace

std::optional<ConfigLocation> config_file_path(const std::optional<std::filesystem::path>& config,
                                               const Environment& env) {
  if (config) return ConfigLocation{*config, true};
  std::filesystem::path base;
  auto xdg = env.get("XDG_CONFIG_HOME");
  if (xdg && std::filesystem::path(*xdg).is_absolute()) {
    base = *xdg;
  } else if (auto home = home_directory(env)) {
    base = *home / ".config";
  } else {
    return std::nullopt;
  }
  return ConfigLocation{base / "repoglim/config.jsonc", false};
}

Status strip_json_comments(std::string& text) {
  size_t i = 0;
  bool comma_pending = false;
  size_t comma = 0;
  bool ok = true;
  while (i < text.size()) {
    const char c = text[i];
    if (comma_pending) {
      if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') {
        ++i;
        continue;
      }
      if (c == '#' || c == '/') {
        i = blank_comment(text, i, ok);
        if (!ok) return Error("invalid data");
        continue;
      }
      comma_pending = false;
      if (c == ']' || c == '}') {
        text[comma] = ' ';
        ++i;
        continue;
      }
      if (c == ',') {  // two commas in a row: both stay, and neither is trailing
        ++i;
        continue;
      }
      // Any other byte is looked at again below (it may open a string).
    }
    switch (c) {
      case '"':
        for (++i; i < text.size() && text[i] != '"'; ++i) {
          if (text[i] == '\\') ++i;
        }
        ++i;
        break;
      case '#':
      case '/':
        i = blank_comment(text, i, ok);
        if (!ok) return Error("invalid data");
        break;
      case ',':
        comma_pending = true;
        comma = i++;
        break;
      default: ++i;
    }
  }
  return Ok{};
}

Result<std::optional<Config>> read_config(const std::optional<std::filesystem::path>& config,
                                          const Environment& env) {
  auto location = config_file_path(config, env);
  if (!location) return std::optional<Config>();
  const std::filesystem::path& path = location->path;
  // At the default location a missing file, a directory or anything unreadable means "none".
  if (!location->named_on_command_line && !names_regular_file(path)) {
    return std::optional<Config>();
  }

  auto read = read_named_file(path, kConfigSizeLimitMib);
  if (read.ok() && !is_valid_utf8(*read)) read = Error("the file is not valid UTF-8");
  if (!read.ok()) {
    return std::move(read).error().context(
        fmt::format("Failed to read the config file `{}`", shown(path)));
  }
  std::string text = std::move(read).value();

  auto parse = [&]() -> Result<std::optional<Config>> {
    RG_TRY_STATUS(strip_json_comments(text));
    auto first = first_non_space(text);
    if (!first) return std::optional<Config>();  // only white space and comments
    if (*first != U'{') return Error("The config file must be a JSON object");
    strictjson::Reader reader(text, kConfigNestingLimit);
    RG_TRY(Config parsed, Config::from_json(reader));
    if (!reader.finish()) return Error(reader.error().to_string());
    RG_TRY_STATUS(parsed.validate());
    return std::optional<Config>(std::move(parsed));
  };
  return parse().context(fmt::format("Invalid config file `{}`", shown(path)));
}

}  // namespace rg
