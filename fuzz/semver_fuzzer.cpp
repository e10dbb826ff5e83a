// The SemVer check against a second reading of the grammar, written as a plain left-to-right
// scanner:  version = core ["-" pre] ["+" build];  core = num "." num "." num;  num = "0" or a
// digit 1-9 and digits, at most 2^64-1;  pre and build are dot-separated non-empty identifiers of
// [0-9A-Za-z-], and a pre-release identifier of digits only has no leading zero.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/manifest/semver.h"
#include "fuzz_support.h"

namespace {

bool ident_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool version() {
    if (!number() || !take('.') || !number() || !take('.') || !number()) return false;
    if (take('-') && !identifiers(true)) return false;
    if (take('+') && !identifiers(false)) return false;
    return at_ == text_.size();
  }

 private:
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool digit() const { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; }

  bool number() {
    if (!digit()) return false;
    if (text_[at_] == '0') {
      ++at_;
      return !digit();
    }
    // Fits 64 bits: compare the digit string with "18446744073709551615".
    size_t start = at_;
    while (digit()) ++at_;
    std::string_view n = text_.substr(start, at_ - start);
    constexpr std::string_view kMax = "18446744073709551615";
    return n.size() < kMax.size() || (n.size() == kMax.size() && n <= kMax);
  }

  bool identifiers(bool no_leading_zero) {
    for (;;) {
      size_t start = at_;
      bool numeric = true;
      while (at_ < text_.size() && ident_char(text_[at_])) {
        numeric = numeric && text_[at_] >= '0' && text_[at_] <= '9';
        ++at_;
      }
      std::string_view id = text_.substr(start, at_ - start);
      if (id.empty()) return false;
      if (no_leading_zero && numeric && id.size() > 1 && id[0] == '0') return false;
      if (!take('.')) return true;
    }
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = rg::fuzz::as_text(data, size);
  const rg::Status status = rg::check_semver(text);
  rg::fuzz::check(status.ok() == Scanner(text).version(), "check_semver agrees with the grammar");
  if (!status.ok()) rg::fuzz::check(!status.error().message().empty(), "error has a message");
  return 0;
}
