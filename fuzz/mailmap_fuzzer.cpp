// The mailmap parser on any text, then lookups of identities taken from the same input: the
// lookup is total, and the ASCII-case-blind lookup gives one answer for both spellings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/history/mailmap.h"
#include "fuzz_support.h"

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rg::fuzz::check;
  // Layout: the mailmap text, a zero byte, then "name\0email\0" pairs to resolve.
  const std::string_view input = rg::fuzz::as_text(data, size);
  const size_t end = input.find('\0');
  rg::git::Mailmap map;
  map.add_text(input.substr(0, end));

  std::string_view rest = end == std::string_view::npos ? "" : input.substr(end + 1);
  while (!rest.empty()) {
    auto [name, after_name] = rg::fuzz::split_once(rest, std::string_view("\0", 1));
    auto [email, after_email] = rg::fuzz::split_once(after_name, std::string_view("\0", 1));
    rest = after_email;
    std::string n1, e1, n2, e2;
    map.resolve(name, email, n1, e1);
    map.resolve(upper(name), upper(email), n2, e2);
    // A changed e-mail comes from the map, whose key ignores ASCII case; so does a changed name.
    if (e1 != email) check(e1 == e2, "e-mail lookup ignores ASCII case");
    if (n1 != name) check(n1 == n2, "name lookup ignores ASCII case");
  }
  const std::string_view trimmed = rg::git::trim_unicode_space(input);
  check(trimmed.data() >= input.data() &&
            trimmed.data() + trimmed.size() <= input.data() + input.size(),
        "trimming returns a part of its input");
  return 0;
}
