// Notebook counting on any text: a text that is not a notebook is an absent answer, a notebook's
// own counts stay zero with its cells filed under their languages, and deep nesting is no fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cotal/cotal.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rg::fuzz::check;
  const std::string_view text = rg::fuzz::as_text(data, size);
  const cotal::CountOptions options;
  const auto counts = cotal::count_notebook(text, options);
  if (counts) {
    check(counts->blank_lines == 0 && counts->code_lines == 0 && counts->comment_lines == 0,
          "a notebook's own counts stay zero");
  }
  return 0;
}
