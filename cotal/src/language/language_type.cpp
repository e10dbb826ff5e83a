/*
 * Finds the language for a path, extension, name, MIME type or interpreter line by exact lookups
 * in sorted tables. for_path tries the cheap evidence first, the file name and then its extension,
 * and opens the file only when the name has no extension. The lookups go through find_entry and
 * to_language, and an unknown key gives no language rather than an error. value_name and
 * display_name go the other way, from language to text.
 */
#include "language/language_type.h"

#include <algorithm>

#include "cotal/cotal.h"
#include "language/tables.h"
#include "utils/ext.h"
#include "utils/fs.h"
#include "utils/unicode.h"

namespace cotal {
namespace {

constexpr std::size_t kFirstLineReadLimit = 128;
constexpr std::size_t kMaxExtensionBytes = 12;
constexpr std::string_view kBladeSuffix = ".blade.php";

// An absent entry and an entry marked kNoLanguage look the same in the result, so a caller that
// must tell them apart has to inspect the entry first.
std::optional<SourceLanguage> to_language(const tables::NameEntry* entry) {
  if (entry == nullptr || entry->language == tables::kNoLanguage) return std::nullopt;
  return static_cast<SourceLanguage>(entry->language);
}

// The next word of a first line split at Unicode white space, starting the search at `pos`;
// `pos` is left after the word.
std::string_view next_word(std::string_view line, std::size_t& pos) {
  // Sets `length` for either answer, so both loops step over whole sequences. An ill-formed
  // sequence counts as part of a word. For "#!/usr/bin/env python3" the first call leaves `pos` at
  // 14 and the second returns "python3"; past the last word the result is empty.
  auto at_space = [&](std::size_t i, std::size_t& length) {
    const unicode::Decoded d = unicode::decode(line, i);
    length = d.length;
    return d.valid && unicode::is_white_space(d.code_point);
  };
  std::size_t length = 0;
  while (pos < line.size() && at_space(pos, length)) pos += length;
  const std::size_t start = pos;
  while (pos < line.size() && !at_space(pos, length)) pos += length;
  return line.substr(start, pos - start);
}

}  // namespace

namespace tables {

// The table must be sorted by key in byte order; an entry out of order may silently not be found.
const NameEntry* find_entry(std::span<const NameEntry> table, std::string_view key) {
  auto it = std::lower_bound(table.begin(), table.end(), key,
                             [](const NameEntry& e, std::string_view k) { return e.key < k; });
  if (it == table.end() || it->key != key) return nullptr;
  return &*it;
}

}  // namespace tables

std::string_view value_name(SourceLanguage language) {
  // kNames is indexed by the enum value, so its order has to follow that of SourceLanguage.
  return tables::kNames[static_cast<std::size_t>(language)].value_name;
}

std::string_view display_name(SourceLanguage language) {
  return tables::kNames[static_cast<std::size_t>(language)].display_name;
}

std::optional<SourceLanguage> for_extension(std::string_view extension) {
  // A table entry longer than this limit could never be reached. The lookup is case-sensitive;
  // for_path lower-cases before calling.
  if (extension.empty() || extension.size() > kMaxExtensionBytes) return std::nullopt;
  return to_language(tables::find_entry(tables::kExtensions, extension));
}

std::optional<SourceLanguage> parse_name(std::string_view name) {
  return to_language(tables::find_entry(tables::kNamesSorted, name));
}

std::optional<SourceLanguage> parse_lower_name(std::string_view name) {
  return to_language(tables::find_entry(tables::kLowerDisplayNames, unicode::to_lower(name)));
}

std::optional<SourceLanguage> for_mime_type(std::string_view mime_type) {
  // The table's entries are ASCII, so an ill-formed sequence (which would read as U+FFFD)
  // matches none of them either way.
  return to_language(tables::find_entry(tables::kMimeTypes, trim_ascii_whitespace(mime_type)));
}

std::optional<SourceLanguage> for_interpreter_line(std::string_view first_bytes) {
  const std::string_view line = ext::first_line(first_bytes);
  if (!unicode::is_valid_utf8(line)) return std::nullopt;
  std::size_t pos = 0;
  const std::string_view first = next_word(line, pos);
  if (first.empty()) return std::nullopt;
  const tables::NameEntry* entry = tables::find_entry(tables::kInterpreters, first);
  // An ordinary interpreter settles the language by its first word alone, and an unknown one
  // yields none.
  if (entry == nullptr || entry->language != tables::kNoLanguage) return to_language(entry);
  // The env entry: the second word's prefix decides.
  const std::string_view second = next_word(line, pos);
  if (second.empty()) return std::nullopt;
  // The first matching prefix in table order wins, so a longer key must stand before a shorter one
  // that begins it.
  for (const tables::NameEntry& prefix : tables::kEnvInterpreters) {
    if (second.starts_with(prefix.key)) return to_language(&prefix);
  }
  return std::nullopt;
}

std::optional<SourceLanguage> for_path(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  if (!name.empty()) {
    const std::string lower = unicode::to_lower(name);
    if (auto found = to_language(tables::find_entry(tables::kFileNames, lower))) return found;
    // Has to come before the extension lookup, which would see only the last part, "php".
    if (lower.ends_with(kBladeSuffix)) {
      return SourceLanguage::Blade;
    }
    if (const auto extension = ext::extension(name)) {
      // An unknown extension ends the search here; the first line is not consulted.
      return for_extension(unicode::to_lower(*extension));
    }
  }
  const auto first_bytes = fs::read_prefix(path, kFirstLineReadLimit);
  if (!first_bytes) return std::nullopt;
  return for_interpreter_line(*first_bytes);
}

std::optional<SourceLanguage> language_from_attribute(std::string_view value) {
  return parse_lower_name(unicode::to_lower(trim_ascii_whitespace(value)));
}

std::optional<SourceLanguage> language_from_info_string(std::string_view info) {
  for (std::size_t start = 0;;) {
    const std::size_t comma = info.find(',', start);
    // Without a further comma the length is still larger than what remains, and substr clamps it
    // to the end. Pieces are not trimmed, so a space after a comma prevents a match.
    const std::string_view piece = info.substr(start, comma - start);
    if (auto found = parse_lower_name(piece)) return found;
    if (comma == std::string_view::npos) return std::nullopt;
    start = comma + 1;
  }
}

std::string_view trim_ascii_whitespace(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_ascii_space(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && is_ascii_space(static_cast<unsigned char>(text[end - 1]))) --end;
  // The result is a view into the argument's bytes, empty when they are all white space.
  return text.substr(begin, end - begin);
}

}  // namespace cotal
