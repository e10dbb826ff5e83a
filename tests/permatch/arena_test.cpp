#include "permatch/arena.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace permatch {
namespace {

// Giving back the unused end of the last block must leave every text already in the arena as
// it was, across blocks and a block of its own, and the arena usable afterwards.
TEST(Arena, ReleasingTheUnusedEndKeepsTextsAndLaterAllocations) {
  for (size_t filled : {size_t{0}, size_t{1}, size_t{5000}, size_t{300'000}, size_t{700'001}}) {
    SCOPED_TRACE(filled);
    Arena arena;
    std::vector<std::pair<std::string_view, std::string>> kept;
    for (size_t n = 0; n < filled;) {
      std::string text(n % 7919 + 1, static_cast<char>('a' + n % 26));
      n += text.size();
      kept.emplace_back(arena.copy(text), text);
    }
    const std::string large(100'000, 'L');  // past a quarter block: a block of its own
    kept.emplace_back(arena.copy(large), large);
    arena.release_unused();
    for (const auto& [view, text] : kept) ASSERT_EQ(view, text);

    const std::string later(3000, 'z');
    const std::string_view copied = arena.copy(later);
    EXPECT_EQ(copied, later);
    char* room = arena.allocate(200'000);
    room[0] = 'x';
    room[199'999] = 'y';
    for (const auto& [view, text] : kept) ASSERT_EQ(view, text);
    EXPECT_EQ(copied, later);
  }
}

TEST(Arena, ReleasingAnEmptyArenaDoesNothing) {
  Arena arena;
  arena.release_unused();
  EXPECT_EQ(arena.copy("text"), "text");
}

}  // namespace
}  // namespace permatch
