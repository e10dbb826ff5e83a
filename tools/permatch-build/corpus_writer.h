// Writes a licence corpus: the MessagePack document of the store in its array forms with the
// shortest form of every value, compressed into one zstd frame behind the 11-byte tag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "permatch/expected.h"
#include "permatch/text_data.h"

namespace permatch::build {

struct CorpusEntry {
  std::string key;                   // the group's bytewise smallest identifier
  std::vector<std::string> aliases;  // the group's other identifiers, ascending
  TextData original;                 // stored as grams only
  std::vector<TextData> headers;     // stored with all four fields
  std::vector<TextData> alternates;  // renderings that the original does not stand for; grams only
};

// The MessagePack document of entries sorted by key, grams sorted bytewise.
std::vector<uint8_t> encode_store(const std::vector<CorpusEntry>& entries);

// The tag followed by one zstd frame of `document` at a fixed level: the same input always
// gives the same bytes. Fails with the zstd error name.
Expected<std::vector<uint8_t>> compress_corpus(const std::vector<uint8_t>& document);

}  // namespace permatch::build
