// The raw commit header reader on any bytes: fields and message are parts of the input, the
// walk ends, and signature decoding of every field value is total.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/history/commit_header.h"
#include "fuzz_support.h"
#include "util/utf8.h"

namespace {

bool inside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rg::fuzz::check;
  const std::string_view raw = rg::fuzz::as_text(data, size);
  rg::git::CommitHeader header(raw);
  size_t fields = 0;
  while (auto field = header.next()) {
    check(++fields <= raw.size(), "at most one field per byte");
    check(inside(field->name, raw) && inside(field->value, raw), "fields are parts of the input");
    (void)rg::git::signature_time(field->value);
    std::string_view name, email;
    if (rg::git::signature_identity(field->value, name, email))
      check(inside(name, raw) && inside(email, raw), "identity parts are parts of the input");
    (void)rg::git::parse_hex_id(field->value);
  }
  check(inside(header.message(), raw), "the message is a part of the input");
  // Display text of the same bytes: lossy decoding never grows a byte beyond one U+FFFD.
  const std::string text = rg::utf8_lossy(raw);
  check(text.size() <= 3 * raw.size(), "lossy text at most three bytes per input byte");
  check(rg::utf8_lossy(text) == text, "lossy text is valid UTF-8");
  return 0;
}
