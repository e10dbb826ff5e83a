// The licence corpus in memory and the scoring of one query text against all of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "permatch/arena.h"
#include "permatch/text_data.h"

namespace permatch {

enum class LicenseKind : uint8_t { Original = 0, Header = 1, Alternate = 2 };

struct LicenseEntry {
  TextData original;
  std::vector<std::string> aliases;  // other names of the same text; never read by scoring
  std::vector<TextData> headers;
  std::vector<TextData> alternates;
};

struct Store {
  // One entry per licence name, names unique; the order carries no meaning.
  std::vector<std::pair<std::string_view, LicenseEntry>> licenses;
  Arena arena;  // holds the names and every gram text; moves with the store
};

struct ScoredCandidate {
  std::string_view name;  // the entry's key, borrowed from the store
  const TextData* data = nullptr;
  float score = 0.0f;
  LicenseKind kind = LicenseKind::Original;
};

// The best-scoring text of the store for `query`, scored on the worker pool; none when the store
// holds no text. Equal scores are ordered Original, Header, Alternate, then by the smaller name,
// then by list position, so the answer is the same on every run.
std::optional<ScoredCandidate> analyze(const Store& store, const TextData& query);

// The smallest score that identifies a licence: the 32-bit float nearest to 0.8.
inline constexpr float kAcceptanceScore = 0.8f;

inline bool is_accepted(const ScoredCandidate& candidate) {
  return candidate.score >= kAcceptanceScore;
}

}  // namespace permatch
