// The title and the value lines of every info field. A value whose segments are all empty (or
// that has no lines) hides the field; the caller owns the lines it gets.
#pragma once

#include <string>
#include <vector>

#include "model/info.h"
#include "model/run_options.h"
#include "render/fields/time_text.h"
#include "render/styled_line.h"

namespace rg {

// Short texts and counts (text_fields.cpp).
std::string field_title(const ProjectInfo&);
std::string field_title(const DescriptionInfo&);
std::string field_title(const HeadInfo&);
std::string field_title(const PendingInfo&);
std::string field_title(const VersionInfo&);
std::string field_title(const UnreleasedInfo&);
std::string field_title(const DependenciesInfo&);
std::string field_title(const ContributorsInfo&);
std::string field_title(const UrlInfo&);
std::string field_title(const CommitsInfo&);
std::string field_title(const LocInfo&);
std::string field_title(const SizeInfo&);
std::string field_title(const LicenseInfo&);
std::vector<StyledLine> field_value(const ProjectInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const DescriptionInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const HeadInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const PendingInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const VersionInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const UnreleasedInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const DependenciesInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const ContributorsInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const UrlInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const CommitsInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const LocInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const SizeInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const LicenseInfo&, const RenderOptions&);

// Times (time_text.cpp): relative to the clock's now unless `iso_time` applies.
std::string field_title(const CreatedInfo&);
std::string field_title(const LastChangeInfo&);
std::vector<StyledLine> field_value(const CreatedInfo&, const RenderOptions&, const Clock&);
std::vector<StyledLine> field_value(const LastChangeInfo&, const RenderOptions&, const Clock&);

// The drawn fields (languages.cpp, authors.cpp, activity.cpp, churn.cpp).
std::string field_title(const LanguagesInfo&);
std::string field_title(const AuthorsInfo&);
std::string field_title(const ActivityInfo&);
std::string field_title(const ChurnInfo&);
std::vector<StyledLine> field_value(const LanguagesInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const AuthorsInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const ActivityInfo&, const RenderOptions&);
std::vector<StyledLine> field_value(const ChurnInfo&, const RenderOptions&);

}  // namespace rg
