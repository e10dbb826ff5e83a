// Licence text preprocessing: the line-wise normalising steps, then the aggressive steps on the
// joined lines. Corpus and queries go through exactly these steps, so any change here changes
// every stored bigram: rebuild the corpus after touching this file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace permatch {

struct Preprocessed {
  std::vector<std::string> lines_normalized;  // one per line of the input, in order
  std::string text_processed;
};

// The preprocessing of a raw text, which must be valid UTF-8. None when a pattern step was
// stopped by an engine limit or the text is too large for it: such a text matches nothing.
std::optional<Preprocessed> preprocess(std::string_view text);

// The line-wise chain on one line (no line feed inside). None as for `preprocess`.
std::optional<std::string> normalize_line(std::string line);

// The aggressive chain on the joined normalised lines. None as for `preprocess`.
std::optional<std::string> process_text(std::string text);

// Removes the prefix that most lines share (the first aggressive step); returns the text
// unchanged when no prefix qualifies. Ties between equally frequent prefixes go to the bytewise
// smallest, so the result is the same on every run.
std::string remove_common_tokens(std::string_view text);

// Removes Unicode white space at both ends.
std::string_view trim_white_space(std::string_view text);

// The text that stands in for every URL.
inline constexpr std::string_view kUrlPlaceholder = "http://url.placeholder/link";

}  // namespace permatch
