// The history fields: created, authors, last change, activity, contributors, commits, churn.
// Each adder follows the InfoAssembler protocol (a disabled field is left out untouched); none
// of them fails.
#pragma once

#include <cstdint>
#include <vector>

#include "data/history/churn.h"
#include "data/history/traversal.h"
#include "data/info_assembler.h"
#include "model/info.h"

namespace rg {

InfoAssembler add_created(InfoAssembler assembler, int64_t first_commit_time);

InfoAssembler add_authors(InfoAssembler assembler, const git::AuthorCounts& author_counts,
                          uint64_t total_number_of_authors, uint64_t number_of_authors, bool email);

InfoAssembler add_last_change(InfoAssembler assembler, int64_t last_change_time);

// Reads the system clock for "now".
InfoAssembler add_activity(InfoAssembler assembler, const std::vector<int64_t>& commit_times,
                           uint64_t activity_months);

InfoAssembler add_contributors(InfoAssembler assembler, uint64_t total_number_of_authors,
                               uint64_t number_of_authors);

InfoAssembler add_commits(InfoAssembler assembler, uint64_t total_number_of_commits,
                          bool is_shallow);

InfoAssembler add_churn(InfoAssembler assembler, const git::FileChanges& file_changes,
                        uint64_t churn_pool_size, uint64_t number_of_file_churns);

// Commits per month of the `months` months before `now`, oldest first: a month is 2629746 s;
// commit times after `now`, or whose age overflows, are not counted.
std::vector<uint64_t> commits_by_month(const std::vector<int64_t>& commit_times, uint64_t months,
                                       int64_t now);

}  // namespace rg
