// The significant-token matcher against a naive search: the first occurrence of any token is
// the smallest offset at which one of them is found. The input chooses the tokens within the
// matcher's limits (at most 26 non-empty tokens without line feeds, at most 8 first bytes).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "language/syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using cotal::TokenMatcher;
  // Layout: tokens separated by line feeds, a zero byte, then the text.
  const std::string_view input = rg::fuzz::as_text(data, size);
  const size_t end = input.find('\0');
  if (end == std::string_view::npos) return 0;
  std::vector<std::string_view> tokens;
  std::vector<char> first_bytes;
  for (std::string_view rest = input.substr(0, end); tokens.size() < TokenMatcher::kMaxTokens;) {
    const size_t cut = rest.find('\n');
    const std::string_view token = rest.substr(0, cut);
    if (!token.empty()) {
      bool known = false;
      for (char b : first_bytes) known = known || b == token[0];
      if (known || first_bytes.size() < TokenMatcher::kMaxFirstBytes) {
        if (!known) first_bytes.push_back(token[0]);
        tokens.push_back(token);
      }
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  const std::string_view text = input.substr(end + 1);

  const TokenMatcher matcher(tokens);
  std::optional<size_t> naive;
  for (std::string_view token : tokens)
    if (size_t at = text.find(token); at != std::string_view::npos && (!naive || at < *naive))
      naive = at;
  rg::fuzz::check(matcher.find_first(text) == naive, "first token as the naive search finds it");
  rg::fuzz::check(matcher.empty() == tokens.empty(), "empty exactly without tokens");
  return 0;
}
