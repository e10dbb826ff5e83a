// Co-author trailers: the trailer block of a commit message and the people it names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/history/traversal.h"

namespace rg::git {

class Mailmap;

// The trailer block of `message` (the raw text after the commit header): a view into it, empty
// when the message has no body or its last paragraph is not a trailer block.
std::string_view find_trailer_block(std::string_view message);

struct Trailer {
  std::string key;    // trimmed
  std::string value;  // continuation lines folded in, parts joined by one space
};

// Reads the trailers of a block from the top; lines that are not trailers are passed over.
class TrailerReader {
 public:
  explicit TrailerReader(std::string_view block) : rest_(block) {}
  std::optional<Trailer> next();

 private:
  std::string_view rest_;
};

// Splits "name <email>" per the co-author rules; nullopt when it names nobody.
std::optional<AuthorIdentity> decode_identity(std::string_view value);

// The co-authors of one commit, already mapped through the mailmap, in trailer order.
class CoAuthors {
 public:
  CoAuthors(std::string_view message, const Mailmap& mailmap)
      : reader_(find_trailer_block(message)), mailmap_(&mailmap) {}
  std::optional<AuthorIdentity> next();

 private:
  TrailerReader reader_;
  const Mailmap* mailmap_;
};

}  // namespace rg::git
