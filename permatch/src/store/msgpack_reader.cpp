/*
 * Reads MessagePack pieces from a ByteSource by advancing the source's own next pointer and
 * refilling when its buffer runs out. The caller drives it: marker() first, then number() or
 * payload() as that marker demands.
 */
#include "store/msgpack_reader.h"

#include <algorithm>
#include <cstring>

namespace permatch {

MsgpackReader::MsgpackReader(ByteSource& source) : source_(source) { scratch_.reserve(128); }

// Copies exactly count bytes, across as many refills as needed. An end of data partway is an
// error, and the marker flag only selects the wording.
void MsgpackReader::fill(uint8_t* out, size_t count, bool marker) {
  const char* what = marker ? "IO error while reading marker: " : "IO error while reading data: ";
  size_t got = 0;
  while (got < count) {
    if (source_.next == source_.end) {
      SourceRead r = source_.refill();
      if (r.error) throw DecodeError{what + *r.error};
      if (r.count == 0) throw DecodeError{std::string(what) + "failed to fill whole buffer"};
    }
    const size_t n = std::min(count - got, static_cast<size_t>(source_.end - source_.next));
    std::memcpy(out + got, source_.next, n);
    source_.next += n;
    got += n;
  }
}

uint8_t MsgpackReader::marker() {
  uint8_t byte;
  // Only marker() looks at the put-back byte, so it must be taken again before number() or
  // payload() is called. There is one slot, and a second put_back would overwrite it.
  if (peeked_) {
    byte = *peeked_;
    peeked_.reset();
  } else if (source_.next != source_.end) {
    byte = *source_.next++;
  } else {
    fill(&byte, 1, true);
  }
  if (byte == 0xc1) throw DecodeError{"wrong msgpack marker Reserved"};
  return byte;
}

void MsgpackReader::put_back(uint8_t marker) { peeked_ = marker; }

uint64_t MsgpackReader::number(int bytes) {
  uint8_t buffer[8];
  fill(buffer, static_cast<size_t>(bytes), false);
  uint64_t value = 0;
  // The first byte ends up most significant: 01 2c gives 1 * 256 + 44 = 300.
  for (int i = 0; i < bytes; ++i) value = (value << 8) | buffer[i];
  return value;
}

std::string_view MsgpackReader::payload(uint64_t length) {
  // Most payloads lie whole in the source's buffer and are read in place.
  if (length <= static_cast<uint64_t>(source_.end - source_.next)) {
    std::string_view view(reinterpret_cast<const char*>(source_.next), length);
    source_.next += length;
    return view;
  }
  scratch_.clear();
  // Grows with what arrives rather than with what the length claims, so a damaged length
  // cannot demand a huge buffer up front.
  constexpr size_t kStep = 64 * 1024;
  // A payload of 100000 bytes is gathered in steps of 65536 and 34464, starting with what is left
  // in the current buffer.
  while (scratch_.size() < length) {
    const size_t have = scratch_.size();
    const size_t want = static_cast<size_t>(std::min<uint64_t>(length - have, kStep));
    scratch_.resize(have + want);
    size_t got = 0;
    while (got < want) {
      if (source_.next == source_.end) {
        SourceRead r = source_.refill();
        if (r.error) throw DecodeError{"IO error while reading data: " + *r.error};
        if (r.count == 0) throw DecodeError{"IO error while reading data: unexpected end of file"};
      }
      const size_t n = std::min(want - got, static_cast<size_t>(source_.end - source_.next));
      std::memcpy(scratch_.data() + have + got, source_.next, n);
      source_.next += n;
      got += n;
    }
  }
  return std::string_view(reinterpret_cast<const char*>(scratch_.data()), scratch_.size());
}

void MsgpackReader::enter() {
  // Starting from 1024, 1023 containers can be open at once and the next one throws, which also
  // bounds the decoder's recursion.
  if (depth_budget_ <= 1) throw DecodeError{"depth limit exceeded"};
  --depth_budget_;
}

}  // namespace permatch
