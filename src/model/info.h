// The summary data of one run: the title and the info fields as plain data, no formatting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/language.h"
#include "model/value_lists.h"

namespace rg {

// A point in time: seconds since 1970-01-01 UTC; offset is seconds east of UTC, always 0 here.
struct Time {
  int64_t seconds = 0;
  int32_t offset = 0;
  friend bool operator==(const Time&, const Time&) = default;
};

struct Title {
  std::string git_username;  // empty when none is configured
  std::string git_version;   // `git --version` with line feeds removed; empty when it failed
};

struct ProjectInfo {
  std::string repo_name;
  uint64_t number_of_branches = 0;
  uint64_t number_of_tags = 0;
};
struct DescriptionInfo {
  std::optional<std::string> description;
};
struct HeadRefs {
  std::string short_commit_id;
  std::vector<std::string> refs;
};
struct HeadInfo {
  HeadRefs head_refs;
};
struct PendingInfo {
  uint64_t added = 0;
  uint64_t deleted = 0;
  uint64_t modified = 0;
};
struct VersionInfo {
  std::string version;
};
struct UnreleasedInfo {
  std::string tag;
  uint64_t commits_since_tag = 0;
};
struct CreatedInfo {
  Time creation_date;
};
struct LanguageWithPercentage {
  Language language;
  double percentage = 0;  // 0 to 100
};
struct LanguagesInfo {
  std::vector<LanguageWithPercentage> languages_with_percentage;
};
struct DependenciesInfo {
  uint64_t number_of_dependencies = 0;
  std::optional<std::string> manifest_type;  // "Npm", "Cargo", "PyProject"; absent without one
};
struct Author {
  std::string name;
  std::optional<std::string> email;  // present only when e-mails were asked for
  uint64_t nbr_of_commits = 0;
  uint64_t contribution = 0;  // whole-number percentage
};
struct AuthorsInfo {
  std::vector<Author> authors;
};
struct LastChangeInfo {
  Time last_change;
};
struct ActivityInfo {
  std::vector<uint64_t> commits_by_month;  // oldest month first
};
struct ContributorsInfo {
  uint64_t total_number_of_authors = 0;
  uint64_t number_of_authors_to_display = 0;  // not serialized
};
struct UrlInfo {
  std::string repo_url;
};
struct CommitsInfo {
  uint64_t number_of_commits = 0;
  bool is_shallow = false;
};
struct FileChurn {
  std::string file_path;
  uint64_t nbr_of_commits = 0;
};
struct ChurnInfo {
  std::vector<FileChurn> file_churns;
  uint64_t churn_pool_size = 0;
};
struct LocInfo {
  uint64_t lines_of_code = 0;
};
struct SizeInfo {
  uint64_t repo_size = 0;
  uint64_t file_count = 0;
};
struct LicenseInfo {
  std::string license;
};

// One info field; the alternative's index is its InfoFieldKind number.
using InfoFieldData = std::variant<ProjectInfo, DescriptionInfo, HeadInfo, PendingInfo, VersionInfo,
                                   UnreleasedInfo, CreatedInfo, LanguagesInfo, DependenciesInfo,
                                   AuthorsInfo, LastChangeInfo, ActivityInfo, ContributorsInfo,
                                   UrlInfo, CommitsInfo, ChurnInfo, LocInfo, SizeInfo, LicenseInfo>;

inline InfoFieldKind field_kind(const InfoFieldData& field) {
  return static_cast<InfoFieldKind>(field.index());
}

struct Info {
  std::vector<InfoFieldData> info_fields;  // InfoFieldKind order, each kind at most once
  std::optional<Title> title;              // absent with `no_title`
  std::optional<Language> dominant_language;
};

}  // namespace rg
