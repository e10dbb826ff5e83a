// The co-author trailer parser and identity decoder on any commit message: the trailer block is
// a part of the message, every trailer read from it is bounded by it, and the co-authors of a
// message decode without fault against an empty and a non-empty mailmap.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/history/mailmap.h"
#include "data/history/trailers.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rg::fuzz::check;
  const std::string_view message = rg::fuzz::as_text(data, size);

  const std::string_view block = rg::git::find_trailer_block(message);
  check(block.empty() || (block.data() >= message.data() &&
                          block.data() + block.size() <= message.data() + message.size()),
        "the trailer block is a part of the message");

  rg::git::TrailerReader reader(block);
  size_t trailers = 0;
  while (auto trailer = reader.next()) {
    check(++trailers <= block.size(), "at most one trailer per byte");
    check(trailer->key.size() + trailer->value.size() <= block.size(), "trailer within its block");
    (void)rg::git::decode_identity(trailer->value);
  }
  (void)rg::git::decode_identity(message);

  static const rg::git::Mailmap empty;
  static const rg::git::Mailmap mapped = [] {
    rg::git::Mailmap m;
    m.add_text("Proper <proper@example.com> <a@b.c>\nOther <o@x.y> Name <n@x.y>\n");
    return m;
  }();
  for (const rg::git::Mailmap* map : {&empty, &mapped}) {
    rg::git::CoAuthors co(message, *map);
    size_t count = 0;
    while (co.next()) check(++count <= message.size(), "at most one co-author per byte");
  }
  return 0;
}
