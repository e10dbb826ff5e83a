// Turns licence sources into the corpus entries: deprecated identifiers and exceptions left out,
// identifiers whose texts give identical bigram sets grouped under one key.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "corpus_writer.h"
#include "license_xml.h"
#include "permatch/expected.h"

namespace permatch::build {

// Fails when a text cannot be preprocessed (it would be unmatchable).
Expected<std::vector<CorpusEntry>> group_licenses(const std::vector<LicenseSource>& sources);

// Adds to each entry, as alternates, the renderings of its licences without their optional
// blocks that the corpus as it stands would not identify as the entry: another entry wins, or the
// score stays below acceptance. Gives the number added; fails like group_licenses.
Expected<size_t> add_alternates(std::vector<CorpusEntry>& entries,
                                const std::vector<LicenseSource>& sources);

// Reads and parses every *.xml file of `directory`, in name order.
Expected<std::vector<LicenseSource>> read_license_directory(const std::string& directory);

}  // namespace permatch::build
