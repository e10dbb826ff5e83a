// The fields whose value is one short line of text or counts, and Description.
#include <fmt/format.h>

#include <string_view>

#include "render/fields/field.h"
#include "render/fields/number_format.h"
#include "util/utf8.h"

namespace rg {
namespace {

// Text that comes out empty gives no lines at all, and that is how the single-line fields below
// hide themselves. Returning a line with empty text in it would not be the same value.
std::vector<StyledLine> one_line(std::string text) {
  if (text.empty()) return {};
  return {value_line(std::move(text))};
}

// "1 branch", "3 branches"; nothing for 0.
std::string counted(uint64_t n, std::string_view one, std::string_view many,
                    NumberSeparator separator) {
  // The empty string tells the caller to leave the part out, brackets and comma included.
  if (n == 0) return {};
  if (n == 1) return fmt::format("1 {}", one);
  return fmt::format("{} {}", numfmt_grouped(n, separator), many);
}

// Split at Unicode White_Space, not just the ASCII set: a description may use no-break spaces.
std::vector<std::string_view> split_words(std::string_view text) {
  // The words are views into the argument, so they are valid only as long as the text behind them.
  std::vector<std::string_view> words;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    // The scan moves by whole characters, since a space such as U+00A0 takes more than one byte.
    // Testing single bytes would miss it or cut it in half.
    const Utf8Char c = decode_utf8(text.substr(i));
    if (is_unicode_space(c.code)) {
      // A run of spaces gives no empty words. In "a  b" the first space ends "a" and sets start to
      // 2; at the second space i equals start, so nothing is added.
      if (i > start) words.push_back(text.substr(start, i - start));
      start = i + c.length;
    }
    i += c.length;
  }
  // The last word has no space after it to end it, so it is added here. Text that ends in a space
  // leaves i equal to start and adds nothing.
  if (i > start) words.push_back(text.substr(start, i - start));
  return words;
}

}  // namespace

// The argument of these titles only selects the overload. The text is the same for every value,
// unlike the Languages title, which depends on a count.
std::string field_title(const ProjectInfo&) { return "Project"; }
std::string field_title(const DescriptionInfo&) { return "Description"; }
std::string field_title(const HeadInfo&) { return "HEAD"; }
std::string field_title(const PendingInfo&) { return "Pending"; }
std::string field_title(const VersionInfo&) { return "Version"; }
std::string field_title(const UnreleasedInfo&) { return "Unreleased"; }
std::string field_title(const DependenciesInfo&) { return "Dependencies"; }
std::string field_title(const ContributorsInfo&) { return "Contributors"; }
std::string field_title(const UrlInfo&) { return "URL"; }
std::string field_title(const CommitsInfo&) { return "Commits"; }
std::string field_title(const LocInfo&) { return "Lines of code"; }
std::string field_title(const SizeInfo&) { return "Size"; }
std::string field_title(const LicenseInfo&) { return "License"; }

// An empty name hides the field even when there are branches or tags to count. With 3 branches and
// 1 tag the line reads "name (3 branches, 1 tag)".
std::vector<StyledLine> field_value(const ProjectInfo& field, const RenderOptions& options) {
  if (field.repo_name.empty()) return {};
  const NumberSeparator sep = options.number_separator;
  const std::string branches = counted(field.number_of_branches, "branch", "branches", sep);
  const std::string tags = counted(field.number_of_tags, "tag", "tags", sep);
  if (!branches.empty() && !tags.empty()) {
    return one_line(fmt::format("{} ({}, {})", field.repo_name, branches, tags));
  }
  // Exactly one of the two is non-empty here, so writing both side by side yields just that one,
  // without a comma.
  if (!branches.empty() || !tags.empty()) {
    return one_line(fmt::format("{} ({}{})", field.repo_name, tags, branches));
  }
  return one_line(field.repo_name);
}

// Wraps by word count and not by width: five words to a line, so 12 words give lines of 5, 5 and
// 2. Line breaks and repeated spaces in the source become single blanks. A description that is
// missing or holds only white space yields no lines.
std::vector<StyledLine> field_value(const DescriptionInfo& field, const RenderOptions&) {
  if (!field.description) return {};
  const std::vector<std::string_view> words = split_words(*field.description);
  std::vector<StyledLine> lines;
  for (size_t i = 0; i < words.size(); i += 5) {
    std::string text;
    for (size_t j = i; j < words.size() && j < i + 5; ++j) {
      if (j > i) text.push_back(' ');
      text.append(words[j]);
    }
    lines.push_back(value_line(std::move(text)));
  }
  return lines;
}

// The brackets appear only when there are refs, as in "abc1234 (main, dev)". Without refs the id
// stands alone, and an empty id then hides the field.
std::vector<StyledLine> field_value(const HeadInfo& field, const RenderOptions&) {
  const HeadRefs& head = field.head_refs;
  if (head.refs.empty()) return one_line(head.short_commit_id);
  return one_line(fmt::format("{} ({})", head.short_commit_id, fmt::join(head.refs, ", ")));
}

// Each non-zero count is appended after a blank, in the order modified, added, deleted: 2, 1 and 3
// give "2+- 1+ 3-". With no modified files the text starts with that blank, which is cut at the
// end. Three zeros leave the text empty and hide the field. These counts are not grouped.
std::vector<StyledLine> field_value(const PendingInfo& field, const RenderOptions&) {
  std::string text;
  if (field.modified != 0) text = fmt::format("{}+-", field.modified);
  if (field.added != 0) text = fmt::format("{} {}+", text, field.added);
  if (field.deleted != 0) text = fmt::format("{} {}-", text, field.deleted);
  // Only the blank left by an empty start can lead the text; nothing trails it.
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return one_line(std::move(text));
}

std::vector<StyledLine> field_value(const VersionInfo& field, const RenderOptions&) {
  return one_line(field.version);
}

// Zero is not a special case: it reads "0 commits" and the field stays visible. The tag itself is
// not part of this line.
std::vector<StyledLine> field_value(const UnreleasedInfo& field, const RenderOptions& options) {
  if (field.commits_since_tag == 1) return one_line("1 commit");
  return one_line(
      fmt::format("{} commits", numfmt_grouped(field.commits_since_tag, options.number_separator)));
}

// Needs both a manifest type and a count above zero; either one missing hides the field.
std::vector<StyledLine> field_value(const DependenciesInfo& field, const RenderOptions& options) {
  if (!field.manifest_type || field.number_of_dependencies == 0) return {};
  return one_line(
      fmt::format("{} ({})", numfmt_grouped(field.number_of_dependencies, options.number_separator),
                  *field.manifest_type));
}

// Hidden when the number of authors to display already covers everyone. With 3 to display, a total
// of 3 gives nothing and a total of 4 gives "4".
std::vector<StyledLine> field_value(const ContributorsInfo& field, const RenderOptions& options) {
  if (field.total_number_of_authors <= field.number_of_authors_to_display) return {};
  return one_line(numfmt_grouped(field.total_number_of_authors, options.number_separator));
}

std::vector<StyledLine> field_value(const UrlInfo& field, const RenderOptions&) {
  return one_line(field.repo_url);
}

// The text is never empty, so a count of 0 still shows, as "0".
std::vector<StyledLine> field_value(const CommitsInfo& field, const RenderOptions& options) {
  return one_line(fmt::format("{}{}",
                              numfmt_grouped(field.number_of_commits, options.number_separator),
                              field.is_shallow ? " (shallow)" : ""));
}

std::vector<StyledLine> field_value(const LocInfo& field, const RenderOptions& options) {
  return one_line(numfmt_grouped(field.lines_of_code, options.number_separator));
}

// A file count of 0 drops the brackets and leaves the size alone. Otherwise 1152 bytes in one file
// read "1.13 KiB (1 file)".
std::vector<StyledLine> field_value(const SizeInfo& field, const RenderOptions& options) {
  const std::string size = byte_size_text(field.repo_size);
  if (field.file_count == 0) return one_line(size);
  if (field.file_count == 1) return one_line(fmt::format("{} (1 file)", size));
  return one_line(fmt::format("{} ({} files)", size,
                              numfmt_grouped(field.file_count, options.number_separator)));
}

std::vector<StyledLine> field_value(const LicenseInfo& field, const RenderOptions&) {
  return one_line(field.license);
}

}  // namespace rg
