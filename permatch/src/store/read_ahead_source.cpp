#include "store/read_ahead_source.h"

#include <system_error>
#include <utility>

namespace permatch {

ReadAheadSource::ReadAheadSource(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)) {
  try {
    thread_ = std::thread([this] { produce(); });
  } catch (const std::system_error&) {
  }
}

ReadAheadSource::~ReadAheadSource() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Wakes a producer waiting for a free slot; one busy in the inner refill finishes that before it
  // sees the flag.
  changed_.notify_all();
  thread_.join();
}

void ReadAheadSource::produce() {
  for (size_t n = 0;; ++n) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || n - released_ < kBuffers; });
      if (stopping_) return;
    }
    // Buffer n is the producer's alone until `produced_` passes it.
    Buffer& buffer = buffers_[n % kBuffers];
    buffer.read = inner_->refill();
    const bool final = buffer.read.count == 0;
    // At the end a source may leave its last bytes in view; they were handed on already.
    if (final) {
      buffer.bytes.clear();
      // The source (the decompression context and its window, 1.4 MB for the corpus) is not
      // needed for the buffers still to be read: freed now, it is not held while the reader
      // builds the last of the store.
      inner_.reset();
    } else {
      buffer.bytes.assign(inner_->next, inner_->end);
    }
    {
      std::lock_guard lock(mutex_);
      produced_ = n + 1;
    }
    changed_.notify_all();
    if (final) return;
  }
}

SourceRead ReadAheadSource::refill() {
  if (!thread_.joinable()) {
    SourceRead read = inner_->refill();
    next = inner_->next;
    end = inner_->end;
    return read;
  }
  next = end = nullptr;
  if (last_) return *last_;
  Buffer* buffer = nullptr;
  {
    std::unique_lock lock(mutex_);
    // The slot is given back only now because the reader was using its bytes until this call.
    if (holding_) {
      ++released_;
      holding_ = false;
      changed_.notify_all();
    }
    changed_.wait(lock, [&] { return produced_ > released_; });
    buffer = &buffers_[released_ % kBuffers];
    holding_ = true;
  }
  next = buffer->bytes.data();
  end = next + buffer->bytes.size();
  // The producer exits after this buffer, so another wait would never end; later calls return the
  // stored result.
  if (buffer->read.count == 0) last_ = buffer->read;
  return buffer->read;
}

}  // namespace permatch
