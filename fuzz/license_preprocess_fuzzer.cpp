// Licence text preprocessing on any valid UTF-8 text (the contract of `preprocess`), long texts
// included: run with -max_len=65536. One normalised line comes back per input line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "preproc/preprocess.h"
#include "preproc/unicode_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rg::fuzz::check;
  const std::string_view text = rg::fuzz::as_text(data, size);
  if (!permatch::is_valid_utf8(text)) return 0;
  auto result = permatch::preprocess(text);
  if (result) {
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    check(result->lines_normalized.size() == lines, "one normalised line per input line");
    check(permatch::is_valid_utf8(result->text_processed), "processed text is valid UTF-8");
  }
  (void)permatch::remove_common_tokens(text);
  (void)permatch::trim_white_space(text);
  return 0;
}
