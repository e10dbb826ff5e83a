#include "store/zstd_source.h"

#include <sys/mman.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "permatch/fault.h"
#include "preproc/unicode_text.h"

namespace permatch {
namespace {

ZSTD_DCtx* as_context(void* context) { return static_cast<ZSTD_DCtx*>(context); }

std::string error_name(size_t code) {
  std::string name = ZSTD_getErrorName(code);
  if (!is_valid_utf8(name)) fault("bad error message from zstd");
  return name;
}

}  // namespace

Expected<std::unique_ptr<ZstdSource>> ZstdSource::open(std::span<const uint8_t> frames,
                                                       bool release_input) {
  const size_t input_size = ZSTD_DStreamInSize();
  ZSTD_DCtx* context = ZSTD_createDCtx();
  if (context == nullptr) fault("zstd returned null pointer when creating new context");
  size_t rc = ZSTD_initDStream(context);
  if (!ZSTD_isError(rc)) rc = ZSTD_DCtx_loadDictionary(context, nullptr, 0);
  if (ZSTD_isError(rc)) {
    std::string name = error_name(rc);
    ZSTD_freeDCtx(context);
    return Failure{std::move(name)};
  }
  return std::unique_ptr<ZstdSource>(new ZstdSource(context, frames, input_size, release_input));
}

ZstdSource::ZstdSource(void* context, std::span<const uint8_t> frames, size_t input_size,
                       bool release_input)
    : context_(context),
      source_(frames),
      input_(input_size),
      output_(ZSTD_DStreamOutSize()),
      release_input_(release_input),
      released_(frames.data()) {}

// The built-in corpus is 0.9 MB of the program image that is read once: given back as it is
// read, it is not part of the run's peak resident memory, which comes at the end of the load.
void ZstdSource::release_read_input() {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  // A fault on a file mapping maps the pages of the aligned 64 KiB around it as well (the
  // system's fault-around): pages released in the window still being read came straight back.
  // Only whole windows behind the bytes read are released, and the rest once all is read.
  const uintptr_t step = source_.empty() ? page : std::max<uintptr_t>(page, 64 * 1024);
  const uintptr_t from = (reinterpret_cast<uintptr_t>(released_) + page - 1) & ~(page - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(source_.data()) & ~(step - 1);
  if (to <= from) return;
  // Advice only: a refusal keeps the pages, as without it.
  (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  released_ = reinterpret_cast<const uint8_t*>(to);
}

ZstdSource::~ZstdSource() { ZSTD_freeDCtx(as_context(context_)); }

SourceRead ZstdSource::refill() {
  next = end = output_.data();
  if (pending_error_) return {0, pending_error_};
  if (state_ == State::Finished) return {};
  ZSTD_outBuffer output{output_.data(), output_.size(), 0};
  // Bytes produced before a failure are read first; the failure is reported at the next refill.
  auto produced = [&](std::optional<std::string> error) {
    end = output_.data() + output.pos;
    if (output.pos == 0) return SourceRead{0, std::move(error)};
    pending_error_ = std::move(error);
    return SourceRead{output.pos, std::nullopt};
  };

  // Output held back from earlier input comes out first.
  ZSTD_inBuffer empty{nullptr, 0, 0};
  size_t rc = ZSTD_decompressStream(as_context(context_), &output, &empty);
  if (ZSTD_isError(rc)) return produced(error_name(rc));
  if (rc == 0) frame_finished_ = true;
  if (output.pos > 0) return produced(std::nullopt);

  while (true) {
    if (input_pos_ == input_fill_) {
      if (source_.empty()) {
        state_ = State::PastEndOfInput;
        if (frame_finished_) {
          state_ = State::Finished;
          return {};
        }
        return {0, std::string("incomplete frame")};
      }
      const size_t n = std::min(source_.size(), input_.size());
      std::memcpy(input_.data(), source_.data(), n);
      source_ = source_.subspan(n);
      if (release_input_) release_read_input();
      input_pos_ = 0;
      input_fill_ = n;
    }
    if (frame_finished_) {
      ZSTD_DCtx_reset(as_context(context_), ZSTD_reset_session_only);
      frame_finished_ = false;
    }
    ZSTD_inBuffer input{input_.data(), input_fill_, input_pos_};
    rc = ZSTD_decompressStream(as_context(context_), &output, &input);
    input_pos_ = input.pos;
    if (ZSTD_isError(rc)) return produced(error_name(rc));
    if (rc == 0) frame_finished_ = true;
    if (output.pos > 0) return produced(std::nullopt);
  }
}

}  // namespace permatch
