// Turns licence sources into the corpus entries: deprecated identifiers and exceptions left out,
// identifiers whose texts give identical bigram sets grouped under one key.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "corpus_writer.h"
#include "license_xml.h"
#include "permatch/expected.h"

namespace permatch::build {

// Fails when a text cannot be preprocessed (it would be unmatchable).
Expected<std::vector<CorpusEntry>> group_licenses(const std::vector<LicenseSource>& sources);

// A notice that a licence does not publish itself but its steward tells users to put in files:
// the notice of licence `from` with `prefix` put before every occurrence of `word`.
struct DerivedNotice {
  const char* id;
  const char* from;
  const char* word;
  const char* prefix;
};

// The Lesser GPL 3.0 has no notice of its own: its projects use the GPL 3.0's, "Lesser" added.
inline constexpr DerivedNotice kDerivedNotices[] = {
    {"LGPL-3.0-or-later", "GPL-3.0-or-later", "General", "Lesser "},
};

// Adds each derived notice as a header of its licence. A licence grouped under another key
// leaves the group for an entry of its own, with the same text, so that its notice names it
// (the group's key still wins the shared text, being the smaller name). Gives the number of
// headers added; fails when a licence is not in the list or `from` has no notice holding `word`.
Expected<size_t> add_derived_notices(std::vector<CorpusEntry>& entries,
                                     const std::vector<LicenseSource>& sources,
                                     std::span<const DerivedNotice> notices);

// Adds to each entry, as alternates, the renderings of its licences without their optional
// blocks that the corpus as it stands would not identify as the entry: another entry wins, or the
// score stays below acceptance. Gives the number added; fails like group_licenses.
Expected<size_t> add_alternates(std::vector<CorpusEntry>& entries,
                                const std::vector<LicenseSource>& sources);

// Reads and parses every *.xml file of `directory`, in name order.
Expected<std::vector<LicenseSource>> read_license_directory(const std::string& directory);

}  // namespace permatch::build
