/*
 * Checks count_notebook, which reads a Jupyter document, picks one language from its metadata and
 * counts the code cells under it and the markdown cells under Markdown. The totals appear in
 * embedded entries, while the notebook's own three counts stay zero. A document it cannot accept
 * gives an empty optional, which count_text turns into zero counts. The tests go from the language
 * choice through cell forms and refusals to the nesting limit and a notebook with many cells.
 */
#include <gtest/gtest.h>

#include <string>

#include "cotal/cotal.h"
#include "counts_text.h"

namespace cotal {
namespace {

using L = SourceLanguage;
using test::counts;
using test::show;

// A notebook with one code cell "x = 1\n" and the given metadata members.
std::string with_metadata(std::string_view metadata) {
  // The argument is placed between the braces of the metadata object, so it must be a
  // comma-separated member list or empty; the two closing braces end the metadata and the
  // document.
  return R"({"cells": [{"cell_type": "code", "source": ["x = 1\n"]}], "metadata": {)" +
         std::string(metadata) + "}}";
}

TEST(CountNotebook, NotebookLanguageChoice) {
  // The kernel language is tried first and by display name regardless of case, so "c++" works but
  // "cpp" falls through to the file extension. A value that is no string, such as 3, falls through
  // as well. The extension may have its dot or not, but its case matters: ".JL" is unknown, and
  // Python is the last resort.
  const std::pair<std::string_view, L> cases[] = {
      {R"("kernelspec": {"language": "python"}, "language_info": {})", L::Python},
      {R"("kernelspec": {"language": "R"}, "language_info": {})", L::R},
      {R"("kernelspec": {"language": "julia"}, "language_info": null)", L::Julia},
      {R"("kernelspec": {"language": "c++"}, "language_info": {})", L::Cpp},
      {R"("kernelspec": {"language": "cpp"}, "language_info": {"file_extension": ".rs"})", L::Rust},
      {R"("kernelspec": null, "language_info": {"file_extension": ".jl"})", L::Julia},
      {R"("kernelspec": null, "language_info": {"file_extension": "jl"})", L::Julia},
      {R"("kernelspec": null, "language_info": {"file_extension": ".JL"})", L::Python},
      {R"("kernelspec": {"language": 3}, "language_info": {"file_extension": ".MAC"})", L::HiCad},
      {R"("kernelspec": {}, "language_info": {})", L::Python},
      // Missing metadata records fall through the choice.
      {R"("language_info": {"file_extension": ".hs"})", L::Haskell},
      {R"("kernelspec": {"language": "ruby"})", L::Ruby},
      {"", L::Python},
  };
  for (const auto& [metadata, language] : cases) {
    const auto result = count_notebook(with_metadata(metadata), {});
    // The result is dereferenced below, so the test has to stop here if there is none.
    ASSERT_TRUE(result.has_value()) << metadata;
    EXPECT_EQ(show(*result), show(counts(0, 0, 0, {{language, counts(0, 1, 0)}}))) << metadata;
  }
}

// An empty expected value means that the notebook must be refused, which differs from one accepted
// with zero counts.
struct NotebookCase {
  const char* what;
  std::string_view text;
  std::optional<LineCounts> expected;
};

TEST(CountNotebook, CellsCountOnceUnderTheirLanguage) {
  // The pieces of a source are joined as they are: the first cell of the second row has two lines,
  // while "a = 1" and "b = 2" in the second cell run together into one, three in total. In the
  // array forms position replaces the key: cells then metadata, and within a cell the kind then
  // the source. A repeated key is refused only where its value is used, so "nbformat" may appear
  // twice but "cells" may not.
  const NotebookCase cases[] = {
      {"no cells", R"({"cells": [], "metadata": {"kernelspec": null, "language_info": null}})",
       counts(0, 0, 0)},
      {"sources joined without separators",
       R"({"cells": [{"cell_type": "code", "source": ["a = 1\n", "b = 2"]},
                     {"cell_type": "code", "source": ["a = 1", "b = 2"]}], "metadata": {}})",
       counts(0, 0, 0, {{L::Python, counts(0, 3, 0)}})},
      {"code and markdown cells",
       R"({"cells": [{"cell_type": "code", "source": ["a\n", "b\n", "c\n"]},
                     {"cell_type": "markdown", "source": ["# T\n", "text\n"]}],
           "metadata": {}})",
       counts(0, 0, 0, {{L::Markdown, counts(0, 0, 2)}, {L::Python, counts(0, 3, 0)}})},
      {"fenced code stays nested under the markdown cell",
       R"({"cells": [{"cell_type": "markdown",
                      "source": ["prose\n", "```rust\n", "a();\n", "b();\n", "```\n"]}],
           "metadata": {}})",
       counts(0, 0, 0, {{L::Markdown, counts(0, 0, 3, {{L::Rust, counts(0, 2, 0)}})}})},
      {"an empty cell still files its language",
       R"({"cells": [{"cell_type": "code", "source": []}], "metadata": {}})",
       counts(0, 0, 0, {{L::Python, counts(0, 0, 0)}})},
      {"raw cells count nowhere",
       R"({"cells": [{"cell_type": "raw", "source": ["x\n"]}], "metadata": {}})", counts(0, 0, 0)},
      {"source as one string",
       R"({"cells": [{"cell_type": "code", "source": "a\nb\n"}], "metadata": {}})",
       counts(0, 0, 0, {{L::Python, counts(0, 2, 0)}})},
      {"array forms and the null-valued kind",
       R"([[[{"code": null}, ["x\n"]], ["markdown", ["y"]]], [null, null]])",
       counts(0, 0, 0, {{L::Markdown, counts(0, 0, 1)}, {L::Python, counts(0, 1, 0)}})},
      {"array form without cells", R"([[], {"kernelspec": null, "language_info": null}])",
       counts(0, 0, 0)},
      {"unused keys may repeat",
       R"({"nbformat": 4, "nbformat": 4, "cells": [], "metadata": {"a": 1, "a": 2}})",
       counts(0, 0, 0)},
      {"trailing white space", "{\"cells\": [], \"metadata\": {}}\r\n\t ", counts(0, 0, 0)},
      {"not JSON", "cells", std::nullopt},
      {"a used key twice", R"({"cells": [], "cells": [], "metadata": {}})", std::nullopt},
      {"the kernel language twice",
       R"({"cells": [], "metadata": {"kernelspec": {"language": "R", "language": "R"}}})",
       std::nullopt},
      {"missing cells", R"({"metadata": {}})", std::nullopt},
      {"missing metadata", R"({"cells": []})", std::nullopt},
      {"unknown cell kind",
       R"({"cells": [{"cell_type": "heading", "source": []}], "metadata": {}})", std::nullopt},
      {"cell without source", R"({"cells": [{"cell_type": "code"}], "metadata": {}})",
       std::nullopt},
      {"source of numbers", R"({"cells": [{"cell_type": "code", "source": [1]}], "metadata": {}})",
       std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{\"cells\": [], \"metadata\": {}}", std::nullopt},
      {"text after the document", R"({"cells": [], "metadata": {}} {})", std::nullopt},
      {"trailing comma", R"({"cells": [], "metadata": {},})", std::nullopt},
  };
  for (const NotebookCase& c : cases) {
    const auto result = count_notebook(c.text, {});
    // Presence is compared first, so c.expected is dereferenced below only when both sides hold a
    // value.
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.what;
    if (result) {
      EXPECT_EQ(show(*result), show(*c.expected)) << c.what;
    }
  }
}

TEST(CountNotebook, NestingLimitAndCountTextEntry) {
  // Both texts are the same up to the brackets, and each bracket is closed again, so the depth
  // alone decides: 200 levels are refused and 100 accepted.
  std::string deep = R"({"cells": [], "metadata": {"x": )";
  std::string shallow = deep;
  for (int i = 0; i < 200; ++i) deep += "[";
  for (int i = 0; i < 200; ++i) deep += "]";
  for (int i = 0; i < 100; ++i) shallow += "[";
  for (int i = 0; i < 100; ++i) shallow += "]";
  EXPECT_FALSE(count_notebook(deep + "}}", {}).has_value());
  EXPECT_TRUE(count_notebook(shallow + "}}", {}).has_value());

  // count_text hands Jupyter texts to the notebook reader; an unreadable one counts zero.
  const std::string notebook = with_metadata("");
  // Dereferencing is fine here, as the language choice test has shown that empty metadata is
  // accepted.
  EXPECT_EQ(show(count_text(L::Jupyter, notebook, {})), show(*count_notebook(notebook, {})));
  EXPECT_EQ(show(count_text(L::Jupyter, deep, {})), show(counts(0, 0, 0)));
}

// Cells alternate between code and markdown, 250 of each, and the totals must not depend on how
// the work on them is divided.
TEST(CountNotebook, ManyCellsComeBackInOrder) {
  std::string text = R"({"cells": [)";
  for (int i = 0; i < 500; ++i) {
    // The comma goes before each cell but the first, because a trailing comma would make the
    // document unreadable.
    if (i > 0) text += ",";
    text += i % 2 ? R"({"cell_type": "markdown", "source": ["m\n"]})"
                  : R"({"cell_type": "code", "source": ["a\n", "\n", "# c\n"]})";
  }
  text += R"(], "metadata": {}})";
  const auto result = count_notebook(text, {});
  ASSERT_TRUE(result.has_value());
  // Each code cell holds one code line, one blank line and one comment, hence 250 of each for
  // Python. Markdown is listed first although the first cell is code, since entries follow
  // language order and not cell order.
  EXPECT_EQ(show(*result),
            show(counts(0, 0, 0,
                        {{L::Markdown, counts(0, 0, 250)}, {L::Python, counts(250, 250, 250)}})));
}

}  // namespace
}  // namespace cotal
