// Jupyter notebooks: the document read strictly into the few fields counting needs, the
// notebook language chosen, and every cell counted in its own language.

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <string>
#include <vector>

#include "cotal/cotal.h"
#include "language/counting.h"
#include "strictjson/reader.h"

namespace cotal {
namespace {

constexpr std::size_t kMaxNesting = 127;

enum class CellKind { kMarkdown, kCode, kRaw };

struct Cell {
  CellKind kind = CellKind::kCode;
  std::string text;  // the source strings joined with nothing between them
};

struct Notebook {
  std::vector<Cell> cells;
  std::optional<std::string> kernel_language;  // kernelspec.language, when a string
  std::optional<std::string> file_extension;   // language_info.file_extension, when a string
};

// Reads the notebook record. Keys other than those below are skipped; a key that the reader
// uses may not occur twice in its object, others may. Every record may also be written as an
// array of its fields in order.
class NotebookReader {
 public:
  explicit NotebookReader(std::string_view text)
      : json_(text, kMaxNesting, strictjson::Reader::Duplicates::Allow) {}

  std::optional<Notebook> read() {
    Notebook notebook;
    if (!read_document(notebook) || !json_.finish()) return std::nullopt;
    return notebook;
  }

 private:
  // Claims a used key of the innermost object; false (an error) when it came before.
  static bool claim(bool& seen) {
    if (seen) return false;
    seen = true;
    return true;
  }

  bool read_document(Notebook& notebook) {
    const auto type = json_.peek();
    if (type == strictjson::Type::Array) {
      if (!json_.begin_array()) return false;
      if (!json_.next_element() || !read_cells(notebook.cells)) return false;
      if (!json_.next_element() || !read_metadata(notebook)) return false;
      return !json_.next_element() && !json_.failed();
    }
    if (type != strictjson::Type::Object || !json_.begin_object()) return false;
    bool cells = false, metadata = false;
    std::string key;
    while (json_.next_member(key)) {
      if (key == "cells") {
        if (!claim(cells) || !read_cells(notebook.cells)) return false;
      } else if (key == "metadata") {
        if (!claim(metadata) || !read_metadata(notebook)) return false;
      } else if (!json_.skip_value()) {
        return false;
      }
    }
    return !json_.failed() && cells && metadata;
  }

  bool read_cells(std::vector<Cell>& cells) {
    if (!json_.begin_array()) return false;
    while (json_.next_element()) {
      cells.emplace_back();
      if (!read_cell(cells.back())) return false;
    }
    return !json_.failed();
  }

  bool read_cell(Cell& cell) {
    const auto type = json_.peek();
    if (type == strictjson::Type::Array) {
      if (!json_.begin_array()) return false;
      if (!json_.next_element() || !read_kind(cell.kind)) return false;
      if (!json_.next_element() || !read_source(cell.text)) return false;
      return !json_.next_element() && !json_.failed();
    }
    if (type != strictjson::Type::Object || !json_.begin_object()) return false;
    bool kind = false, source = false;
    std::string key;
    while (json_.next_member(key)) {
      if (key == "cell_type") {
        if (!claim(kind) || !read_kind(cell.kind)) return false;
      } else if (key == "source") {
        if (!claim(source) || !read_source(cell.text)) return false;
      } else if (!json_.skip_value()) {
        return false;
      }
    }
    return !json_.failed() && kind && source;
  }

  static std::optional<CellKind> kind_named(std::string_view name) {
    if (name == "markdown") return CellKind::kMarkdown;
    if (name == "code") return CellKind::kCode;
    if (name == "raw") return CellKind::kRaw;
    return std::nullopt;
  }

  // "code", or the one-key form {"code": null}.
  bool read_kind(CellKind& kind) {
    const auto type = json_.peek();
    std::optional<CellKind> named;
    if (type == strictjson::Type::String) {
      const auto name = json_.read_string();
      if (!name || !(named = kind_named(*name))) return false;
    } else if (type == strictjson::Type::Object) {
      std::string key;
      if (!json_.begin_object() || !json_.next_member(key)) return false;
      if (!(named = kind_named(key)) || !json_.read_null() || !json_.end_object()) return false;
    } else {
      return false;
    }
    kind = *named;
    return true;
  }

  // An array of strings, or one string.
  bool read_source(std::string& text) {
    if (json_.peek() == strictjson::Type::String) {
      auto piece = json_.read_string();
      if (!piece) return false;
      text = std::move(*piece);
      return true;
    }
    if (!json_.begin_array()) return false;
    while (json_.next_element()) {
      const auto piece = json_.read_string();
      if (!piece) return false;
      text += *piece;
    }
    return !json_.failed();
  }

  bool read_metadata(Notebook& notebook) {
    const auto type = json_.peek();
    if (type == strictjson::Type::Array) {
      if (!json_.begin_array()) return false;
      // Fields left out at the end are missing, as in the object form.
      if (json_.next_element()) {
        if (!read_string_member("language", notebook.kernel_language)) return false;
        if (json_.next_element()) {
          if (!read_string_member("file_extension", notebook.file_extension)) return false;
          if (json_.next_element()) return false;
        }
      }
      return !json_.failed();
    }
    if (type != strictjson::Type::Object || !json_.begin_object()) return false;
    bool kernelspec = false, language_info = false;
    std::string key;
    while (json_.next_member(key)) {
      if (key == "kernelspec") {
        if (!claim(kernelspec) || !read_string_member("language", notebook.kernel_language)) {
          return false;
        }
      } else if (key == "language_info") {
        if (!claim(language_info) ||
            !read_string_member("file_extension", notebook.file_extension)) {
          return false;
        }
      } else if (!json_.skip_value()) {
        return false;
      }
    }
    return !json_.failed();
  }

  // Any JSON value; when it is an object whose member `wanted` is a string, that string.
  bool read_string_member(std::string_view wanted, std::optional<std::string>& out) {
    if (json_.peek() != strictjson::Type::Object) return json_.skip_value();
    if (!json_.begin_object()) return false;
    bool seen = false;
    std::string key;
    while (json_.next_member(key)) {
      if (key == wanted) {
        if (!claim(seen)) return false;
        if (json_.peek() == strictjson::Type::String) {
          out = json_.read_string();
          if (!out) return false;
          continue;
        }
      }
      if (!json_.skip_value()) return false;
    }
    return !json_.failed();
  }

  strictjson::Reader json_;
};

SourceLanguage notebook_language(const Notebook& notebook) {
  if (notebook.kernel_language) {
    if (auto found = parse_lower_name(*notebook.kernel_language)) return *found;
  }
  if (notebook.file_extension) {
    std::string_view extension = *notebook.file_extension;
    if (extension.starts_with('.')) extension.remove_prefix(1);
    if (auto found = for_extension(extension)) return *found;
  }
  return SourceLanguage::Python;
}

}  // namespace

std::optional<LineCounts> count_notebook_at(std::string_view text, const CountOptions& options,
                                            int depth) {
  if (depth >= kMaxEmbeddingDepth) return std::nullopt;
  const auto notebook = NotebookReader(text).read();
  if (!notebook) return std::nullopt;
  const SourceLanguage language = notebook_language(*notebook);

  const std::vector<Cell>& cells = notebook->cells;
  std::vector<LineCounts> counted(cells.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, cells.size()),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i) {
                        const Cell& cell = cells[i];
                        if (cell.kind == CellKind::kRaw) continue;
                        const SourceLanguage cell_language =
                            cell.kind == CellKind::kCode ? language : SourceLanguage::Markdown;
                        counted[i] = count_text_at(cell_language, cell.text, options, depth + 1);
                      }
                    });

  // Each cell's lines are filed once, under its cell language, with what the cell embeds
  // nested there; the notebook's own counts stay zero so no line is counted twice.
  LineCounts result;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].kind == CellKind::kRaw) continue;
    const SourceLanguage cell_language =
        cells[i].kind == CellKind::kCode ? language : SourceLanguage::Markdown;
    result.embedded_entry(cell_language).add(counted[i]);
  }
  return result;
}

std::optional<LineCounts> count_notebook(std::string_view text, const CountOptions& options) {
  return count_notebook_at(text, options, 0);
}

}  // namespace cotal
