// The Authors field: one line per author, the percent signs aligned under the first author's.
#include <fmt/format.h>

#include "render/fields/field.h"
#include "render/fields/number_format.h"

namespace rg {
namespace {

// Counting the printed text gives 0 its one digit.
size_t decimal_digits(uint64_t n) { return std::to_string(n).size(); }

}  // namespace

// An empty list also gets the singular title.
std::string field_title(const AuthorsInfo& field) {
  return field.authors.size() < 2 ? "Author" : "Authors";
}

std::vector<StyledLine> field_value(const AuthorsInfo& field, const RenderOptions& options) {
  std::vector<StyledLine> lines;
  if (field.authors.empty()) return lines;
  // The first author's number sets the width to align to, so the list must not be empty here.
  const size_t first_digits = decimal_digits(field.authors.front().contribution);
  for (const Author& author : field.authors) {
    const size_t digits = decimal_digits(author.contribution);
    // Both lengths are unsigned, so the smaller is taken from the larger. With 100 first, a later
    // 7 gets two blanks and becomes "  7%".
    const size_t pad = first_digits > digits ? first_digits - digits : digits - first_digits;
    const std::string percent = std::string(pad, ' ') + fmt::format("{}%", author.contribution);
    const std::string commits = numfmt_grouped(author.nbr_of_commits, options.number_separator);
    if (author.email) {
      lines.push_back(
          value_line(fmt::format("{} {} <{}> {}", percent, author.name, *author.email, commits)));
    } else {
      lines.push_back(value_line(fmt::format("{} {} {}", percent, author.name, commits)));
    }
  }
  return lines;
}

}  // namespace rg
