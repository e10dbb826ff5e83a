#include "permatch/text_data.h"

#include <cstring>
#include <deque>
#include <limits>

#include "preproc/preprocess.h"

namespace permatch {

NgramSet NgramSet::from_text(std::string_view text, uint8_t n) {
  NgramSet set;
  set.n = n;
  if (n == 0) return set;
  const std::string_view copy = text;  // the set copies its grams out of it in finish

  // Words are split at single spaces, so n consecutive words joined by one space are exactly
  // the stretch of the text from the first word's start to the last word's end.
  std::deque<size_t> starts;  // start offset of each queued word
  size_t start = 0;
  while (true) {
    size_t end = copy.find(' ', start);
    const size_t word_end = end == std::string_view::npos ? copy.size() : end;
    starts.push_back(start);
    if (starts.size() == n) {
      set.map.append(copy.substr(starts.front(), word_end - starts.front()), 1);
      ++set.size;
      starts.pop_front();
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  set.map.finish(GramCounts::Repeats::Sum);
  return set;
}

float dice(const NgramSet& query, const NgramSet& other) {
  if (query.n != other.n) return 0.0f;
  if (query.size == 0 || other.size == 0) return 0.0f;
  // A merge walk over both sorted maps: the same sum as looking every gram of the smaller
  // set up in the other.
  const uint32_t matches = common_count(query.map, other.map);
  const float numerator = static_cast<float>(matches) * 2.0f;
  const float denominator = static_cast<float>(query.size + other.size);
  return numerator / denominator;
}

std::optional<TextData> TextData::from_text(std::string_view raw) {
  if (raw.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
  std::optional<Preprocessed> pre = preprocess(raw);
  if (!pre) return std::nullopt;
  TextData data;
  data.match_data = NgramSet::from_text(pre->text_processed, 2);
  data.lines_view = {0, pre->lines_normalized.size()};
  data.lines_normalized = std::move(pre->lines_normalized);
  data.text_processed = std::move(pre->text_processed);
  return data;
}

}  // namespace permatch
