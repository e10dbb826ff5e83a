// The language statistics job: lines per language of the chosen kinds in the work tree.
#pragma once

#include <optional>

#include "model/language_lines.h"

namespace rg {

// The whole body of the statistics thread. None when no chosen language has a line. Never
// throws on bad input: unreadable files and folders are passed over. Once `request.stop` is set
// it ends after the files it is counting then, its result meaningless.
std::optional<LanguageLines> collect_language_stats(LanguageStatsRequest request);

}  // namespace rg
