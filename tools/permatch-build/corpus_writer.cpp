/*
 * Encodes the corpus entries as one MessagePack document and compresses it behind a plain tag. The
 * encoding functions share a Writer that appends to a single buffer, and nested values are simply
 * written one after another. Array and map headers state their count up front, so exactly that
 * many values must follow each; a field added to a record means a larger count too.
 */
#include "corpus_writer.h"

#include <zstd.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace permatch::build {
namespace {

constexpr std::string_view kTag = "permatch-04";
constexpr int kCompressionLevel = 19;
// A base-2 logarithm: 2^17 is 131072 bytes, or 128 KiB.
constexpr int kWindowLog = 17;

class Writer {
 public:
  std::vector<uint8_t> bytes;

  // Picks the shortest form that holds the value: 5 is the byte 05, 200 is cc c8, and 300 is cd 01
  // 2c.
  void unsigned_int(uint64_t v) {
    if (v <= 0x7f) {
      byte(static_cast<uint8_t>(v));
    } else if (v <= 0xff) {
      byte(0xcc);
      be(v, 1);
    } else if (v <= 0xffff) {
      byte(0xcd);
      be(v, 2);
    } else if (v <= 0xffffffffu) {
      byte(0xce);
      be(v, 4);
    } else {
      byte(0xcf);
      be(v, 8);
    }
  }
  void text(std::string_view s) {
    const uint64_t n = s.size();
    if (n <= 31) {
      // The short form keeps the length in the low five bits, hence the limit of 31: "abc" starts
      // with a3.
      byte(static_cast<uint8_t>(0xa0 | n));
    } else if (n <= 0xff) {
      byte(0xd9);
      be(n, 1);
    } else if (n <= 0xffff) {
      byte(0xda);
      be(n, 2);
    } else {
      byte(0xdb);
      be(n, 4);
    }
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  void array(uint64_t n) { header(n, 0x90, 0xdc, 0xdd); }
  void map(uint64_t n) { header(n, 0x80, 0xde, 0xdf); }
  void nil() { byte(0xc0); }

 private:
  void byte(uint8_t b) { bytes.push_back(b); }
  // Most significant byte first, the order MessagePack prescribes.
  void be(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Up to 15 the count sits in the low four bits of `fix`: an array of 4 is 94, while one of 20 is
  // dc 00 14.
  void header(uint64_t n, uint8_t fix, uint8_t m16, uint8_t m32) {
    if (n <= 15) {
      byte(static_cast<uint8_t>(fix | n));
    } else if (n <= 0xffff) {
      byte(m16);
      be(n, 2);
    } else {
      byte(m32);
      be(n, 4);
    }
  }
};

void write_ngram_set(Writer& w, const NgramSet& set) {
  std::vector<std::pair<std::string_view, uint32_t>> grams;
  set.map.for_each([&](std::string_view gram, uint32_t count) { grams.emplace_back(gram, count); });
  // for_each promises no order here, so sorting is what makes equal sets encode to equal bytes.
  std::sort(grams.begin(), grams.end());
  w.array(3);
  w.map(grams.size());
  for (const auto& [gram, count] : grams) {
    w.text(gram);
    w.unsigned_int(count);
  }
  w.unsigned_int(set.n);
  w.unsigned_int(set.size);
}

void write_text_data(Writer& w, const TextData& data, bool grams_only) {
  w.array(4);
  write_ngram_set(w, data.match_data);
  w.array(2);
  // The zeros and nils hold the places of the omitted fields, so the record has four elements in
  // both forms.
  if (grams_only) {
    w.unsigned_int(0);
    w.unsigned_int(0);
    w.nil();
    w.nil();
    return;
  }
  w.unsigned_int(data.lines_view.first);
  w.unsigned_int(data.lines_view.second);
  if (data.lines_normalized) {
    w.array(data.lines_normalized->size());
    for (const std::string& line : *data.lines_normalized) w.text(line);
  } else {
    w.nil();
  }
  if (data.text_processed)
    w.text(*data.text_processed);
  else
    w.nil();
}

}  // namespace

std::vector<uint8_t> encode_store(const std::vector<CorpusEntry>& unsorted) {
  // Sorts pointers, which leaves the caller's entries in their order and copies no text.
  std::vector<const CorpusEntry*> entries;
  for (const CorpusEntry& entry : unsorted) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(),
            [](const CorpusEntry* a, const CorpusEntry* b) { return a->key < b->key; });
  Writer w;
  w.array(1);
  w.map(entries.size());
  for (const CorpusEntry* e : entries) {
    const CorpusEntry& entry = *e;
    w.text(entry.key);
    w.array(4);
    write_text_data(w, entry.original, true);
    w.array(entry.aliases.size());
    for (const std::string& alias : entry.aliases) w.text(alias);
    w.array(entry.headers.size());
    for (const TextData& header : entry.headers) write_text_data(w, header, false);
    w.array(entry.alternates.size());
    for (const TextData& alternate : entry.alternates) write_text_data(w, alternate, true);
  }
  return std::move(w.bytes);
}

Expected<std::vector<uint8_t>> compress_corpus(const std::vector<uint8_t>& document) {
  std::vector<uint8_t> out(kTag.begin(), kTag.end());
  // The worst-case size for this input, so the single compression call cannot run out of room.
  const size_t bound = ZSTD_compressBound(document.size());
  out.resize(kTag.size() + bound);
  ZSTD_CCtx* context = ZSTD_createCCtx();
  if (context == nullptr) return Failure{"zstd could not create a compression context"};
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, kCompressionLevel);
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 0);
  // The decoder keeps a history buffer of the window's size while it streams, and the document
  // is about 6 MB: a 1 MiB window took 5 MB off a run's peak memory for 13% more blob, and
  // 128 KiB (a block) another 0.9 MB for 39% more (the blob's pages are given back as read).
  ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, kWindowLog);
  const size_t written =
      ZSTD_compress2(context, out.data() + kTag.size(), bound, document.data(), document.size());
  // Freed before the error check so that both outcomes release it; `written` is a plain number and
  // stays usable.
  ZSTD_freeCCtx(context);
  if (ZSTD_isError(written)) return Failure{ZSTD_getErrorName(written)};
  // Cuts the buffer from the worst case down to the tag and the bytes really written.
  out.resize(kTag.size() + written);
  return out;
}

}  // namespace permatch::build
