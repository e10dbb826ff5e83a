#pragma once
// The line counter: source languages, their detection, and line counting.
//
// Nothing here reports an error: a path, name or file that gives no language is an absent
// answer, and counting accepts every byte sequence.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cotal/line_counts.h"
#include "cotal/source_language.h"

namespace cotal {

// The settings of one counting run, lent read-only to every count.
struct CountOptions {
  // Only files of these languages are counted (all detected files when absent).
  std::optional<std::vector<SourceLanguage>> chosen_languages;
  // Hidden files and folders are walked when true.
  std::optional<bool> count_hidden;
  // Lines that end inside or start inside a doc string are comment lines when true; unset
  // reads as false (they are code lines).
  std::optional<bool> doc_strings_as_comments;
};

// The identifier of the language ("CSharp").
std::string_view value_name(SourceLanguage language);
// The human-readable name ("C#").
std::string_view display_name(SourceLanguage language);

// The language of a file from its name, its extension or, for a name without extension, its
// first line (at most 128 bytes read with one request, regular files only, never blocking).
std::optional<SourceLanguage> for_path(const std::filesystem::path& path);
// The language of an extension given without its dot; compared exactly, case included.
std::optional<SourceLanguage> for_extension(std::string_view extension);
// The language whose display name or value name is exactly `name`.
std::optional<SourceLanguage> parse_name(std::string_view name);
// The language whose lower-cased display name equals `name` lower-cased (full Unicode
// lower-casing); value names are not consulted.
std::optional<SourceLanguage> parse_lower_name(std::string_view name);
// The language of a MIME type such as a script's type attribute; surrounding ASCII white space
// is ignored, the rest compared exactly.
std::optional<SourceLanguage> for_mime_type(std::string_view mime_type);

// Counts a text of a known language into blank, code and comment lines, with the code of other
// languages found inside filed under `embedded`. A `Jupyter` text is read as a notebook (zero
// counts when it is not one). May run parts of the work on the process-wide worker pool.
LineCounts count_text(SourceLanguage language, std::string_view text, const CountOptions& options);

// Reads a file whole and counts it as `language` (a notebook for `Jupyter`, zero counts when it
// is not one). A UTF-8 byte-order mark is dropped and a UTF-16 one turns the rest into UTF-8,
// ill-formed units becoming U+FFFD; without a mark the bytes are counted as they are. None when
// the path is not a regular file or cannot be opened or read.
std::optional<LineCounts> count_file(const std::filesystem::path& path, SourceLanguage language,
                                     const CountOptions& options);

// Counts a notebook cell by cell; none when the text is not a readable notebook. Each cell's
// lines are filed only under its cell language in `embedded`; the notebook's own three counts
// stay zero.
std::optional<LineCounts> count_notebook(std::string_view text, const CountOptions& options);

}  // namespace cotal
