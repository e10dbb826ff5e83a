/*
 * Compiles a user's pattern with PCRE2 and tests subjects against it, turning the library's error
 * codes into Result errors that carry its message text. Compiling puts the compiled code and a
 * match context holding the limits into one Impl. Each match then runs against that pair with
 * match data of its own.
 */
#include "util/user_regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

namespace rg {
namespace {

// Enough for any realistic author filter; a catastrophic pattern fails instead of hanging.
constexpr uint32_t kMatchLimit = 10'000'000;
// Bounds nested backtracking in the interpreter; JIT-compiled matching ignores it and observes the
// match limit.
constexpr uint32_t kDepthLimit = 10'000;

std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  // A negative return means PCRE2 has no complete text for this code, so the number itself is
  // reported.
  if (n < 0) return fmt::format("regular expression error {}", code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

}  // namespace

// Owns both PCRE2 objects. A copied Impl would free them twice, so it is held through a
// shared_ptr.
struct UserRegex::Impl {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  ~Impl() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
};

Result<UserRegex> UserRegex::compile(std::string_view pattern) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error_code,
                                   &error_offset, nullptr);
  if (code == nullptr) {
    return Error(fmt::format("{} at offset {}", pcre2_message(error_code), error_offset));
  }
  auto impl = std::make_shared<Impl>();
  impl->code = code;
  impl->context = pcre2_match_context_create(nullptr);
  if (impl->context == nullptr) fault("out of memory creating a match context");
  pcre2_set_match_limit(impl->context, kMatchLimit);
  pcre2_set_depth_limit(impl->context, kDepthLimit);
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // best effort: the interpreter serves otherwise
  return UserRegex(std::move(impl), std::string(pattern));
}

Result<bool> UserRegex::is_match(std::string_view subject) const {
  // A match writes into its match data, so a fresh one per call leaves the shared Impl unchanged.
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
  if (data == nullptr) fault("out of memory creating match data");
  int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                       0, data, impl_->context);
  pcre2_match_data_free(data);
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  return Error(pcre2_message(rc));
}

}  // namespace rg
