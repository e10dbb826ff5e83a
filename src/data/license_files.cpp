#include "data/license_files.h"

#include <sys/stat.h>

#include "permatch/store.h"
#include "permatch/text_data.h"
#include "util/file_read.h"

namespace rg {

bool is_license_file_name(std::string_view name) {
  if (name.size() < 7) return false;
  const std::string_view head = name.substr(0, 7);
  return head == "LICENSE" || head == "LICENCE" || head == "COPYING";
}

std::optional<std::string> read_license_file(const std::filesystem::path& path) {
  Result<std::string> bytes = read_regular_file(path);
  if (!bytes.ok()) return std::nullopt;
  return std::move(bytes).value();
}

std::optional<std::string> next_license_file_match(DirectoryListing& listing,
                                                   const permatch::Store& store) {
  while (listing.position < listing.names.size()) {
    const std::string* name = &listing.names[listing.position++];
    // The name test comes first so that nothing else is even looked at.
    if (!is_license_file_name(*name)) continue;
    const std::filesystem::path path = listing.directory / *name;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;

    // Unreadable files are scored as the empty text, which matches nothing.
    std::optional<std::string> text = read_license_file(path);
    if (!text) continue;
    std::optional<permatch::TextData> query = permatch::TextData::from_text(*text);
    if (!query) continue;  // not UTF-8, or a preprocessing limit
    std::optional<permatch::ScoredCandidate> best = permatch::analyze(store, *query);
    if (best && permatch::is_accepted(*best)) return std::string(best->name);
  }
  return std::nullopt;
}

}  // namespace rg
