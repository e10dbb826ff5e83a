/*
 * Compiles a pattern once into PCRE2 code that the Regex owns until its destructor, then applies
 * it through pcre2_substitute. Each replace_all call creates its own match data and writes to a
 * separate buffer, swapped into the text only on success. Setup failures end the process through
 * fault, while substitution failures come back as a status.
 */
#include "preproc/regex.h"

// Must precede pcre2.h: it maps the unsuffixed names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <string>

#include "permatch/fault.h"

namespace permatch {
namespace {

pcre2_code* as_code(void* code) { return static_cast<pcre2_code*>(code); }

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};

}  // namespace

Regex::Regex(std::string_view pattern) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (context == nullptr) fault("pcre2_compile_context_create returned null");
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF, &error_code, &error_offset, context);
  pcre2_compile_context_free(context);
  if (code == nullptr) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error_code, buffer, sizeof buffer);
    fault(std::string("licence pattern does not compile: ") + reinterpret_cast<char*>(buffer) +
          " in " + std::string(pattern));
  }
  // Without JIT the interpreter gives the same matches, only slower.
  (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  code_ = code;
}

Regex::~Regex() { pcre2_code_free(as_code(code_)); }

ReplaceStatus Regex::replace_all(std::string& text, std::string_view replacement) const {
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> match_data(
      pcre2_match_data_create_from_pattern(as_code(code_), nullptr));
  if (match_data == nullptr) fault("pcre2_match_data_create_from_pattern returned null");

  // OVERFLOW_LENGTH makes PCRE2 keep counting past a full buffer and report the whole size,
  // terminator included, so one retry has enough room.
  const uint32_t options =
      PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
  // Headroom for growth: a 100-byte text gets 100 + 25 + 64 = 189 bytes, and an empty one still
  // gets 64.
  std::string output(text.size() + text.size() / 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE output_length = output.size();
    int rc = pcre2_substitute(as_code(code_), reinterpret_cast<PCRE2_SPTR>(text.data()),
                              text.size(), 0, options, match_data.get(), nullptr,
                              reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                              reinterpret_cast<PCRE2_UCHAR*>(output.data()), &output_length);
    if (rc == 0) return ReplaceStatus::Unchanged;
    if (rc > 0) {
      // On success output_length leaves out the terminating zero, so this cuts both the terminator
      // and the spare space.
      output.resize(output_length);
      text.swap(output);
      return ReplaceStatus::Changed;
    }
    if (rc != PCRE2_ERROR_NOMEMORY) return ReplaceStatus::Failed;
    // The first buffer was too small; output_length now holds the size needed.
    output.assign(output_length, '\0');
  }
  return ReplaceStatus::Failed;
}

}  // namespace permatch
