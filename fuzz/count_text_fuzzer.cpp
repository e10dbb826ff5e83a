// Line counting on any text in a spread of languages: line comments and nested block comments
// (Rust), preprocessor-free C, embedded scripts and styles (Html, Vue), fences (Markdown), doc
// strings (Python), target declarations (Lingua Franca) and notebooks (Jupyter). The first byte
// picks the language and whether doc strings count as comments. Counting is total, and outside
// notebooks no line is counted more often than once per nesting level: an opening fence or tag
// line may count in the enclosing text and, for the text after the opener, in the block too.
// Counting runs parts on the worker pool, so a second count of the same text must agree.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "cotal/cotal.h"
#include "fuzz_support.h"

namespace {

const std::vector<cotal::SourceLanguage>& languages() {
  static const std::vector<cotal::SourceLanguage> list = [] {
    std::vector<cotal::SourceLanguage> out;
    for (std::string_view name : {"Rust", "C", "Html", "Markdown", "Python", "Jupyter", "Vue",
                                  "LinguaFranca", "Svelte", "Php"}) {
      const auto language = cotal::parse_name(name);
      rg::fuzz::check(language.has_value(), "a fuzzed language is known by its value name");
      out.push_back(*language);
    }
    return out;
  }();
  return list;
}

uint64_t lines_of(std::string_view text) {
  if (text.empty()) return 0;
  uint64_t n = 0;
  for (char c : text) n += c == '\n';
  return n + (text.back() == '\n' ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto& list = languages();
  const cotal::SourceLanguage language = list[(data[0] & 0x7f) % list.size()];
  cotal::CountOptions options;
  options.doc_strings_as_comments = (data[0] & 0x80) != 0;
  const std::string_view text = rg::fuzz::as_text(data + 1, size - 1);

  const cotal::LineCounts counts = cotal::count_text(language, text, options);
  const cotal::LineCounts total = counts.folded();
  if (language != *cotal::parse_name("Jupyter")) {
    constexpr uint64_t kLevels = 65;  // the text itself and 64 levels of embedding
    rg::fuzz::check(
        total.blank_lines + total.code_lines + total.comment_lines <= kLevels * lines_of(text),
        "no line counted more than once per level");
  }
  rg::fuzz::check(cotal::count_text(language, text, options) == counts, "counting is repeatable");
  return 0;
}
