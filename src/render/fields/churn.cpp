// The Churn field: the most changed files, with long paths cut to their last two parts.
#include <fmt/format.h>

#include <string_view>

#include "render/fields/field.h"
#include "render/fields/number_format.h"

namespace rg {
namespace {

std::string shown_path(std::string_view path) {
  const size_t last = path.rfind('/');
  if (last == std::string_view::npos || last == 0) return std::string(path);
  const size_t before = path.rfind('/', last - 1);
  if (before == std::string_view::npos) return std::string(path);
  // Three parts or more (empty ones count): "…/" and the last two.
  return fmt::format("\u2026/{}", path.substr(before + 1));
}

}  // namespace

std::string field_title(const ChurnInfo& field) {
  return fmt::format("Churn ({})", field.churn_pool_size);
}

std::vector<StyledLine> field_value(const ChurnInfo& field, const RenderOptions& options) {
  std::vector<StyledLine> lines;
  for (const FileChurn& churn : field.file_churns) {
    lines.push_back(
        value_line(fmt::format("{} {}", shown_path(churn.file_path),
                               numfmt_grouped(churn.nbr_of_commits, options.number_separator))));
  }
  return lines;
}

}  // namespace rg
