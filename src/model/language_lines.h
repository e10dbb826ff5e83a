// The language statistics' result: (language, lines) pairs, most lines first.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/language.h"
#include "model/value_lists.h"

namespace rg {

// Never empty: a job that finds no lines gives no LanguageLines at all (std::nullopt).
using LanguageLines = std::vector<std::pair<Language, uint64_t>>;

struct LanguageStatsRequest {
  std::string path;  // the work-tree path
  std::vector<std::string> excluded;
  std::vector<LanguageKind> kinds;
  bool include_hidden = false;
  // The user's Git excludes file, resolved once for the run; none: no such rules.
  std::optional<std::string> excludes_file;
  // Set by the thread's owner when nobody will read the result: the job ends after the files it
  // is counting then. Null: never set.
  std::shared_ptr<const std::atomic<bool>> stop = nullptr;
};

}  // namespace rg
