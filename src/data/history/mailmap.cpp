#include "data/history/mailmap.h"

#include <cstdint>

#include "data/history/repository.h"
#include "data/objects/config_snapshot.h"
#include "data/objects/guarded_odb.h"
#include "util/ascii.h"
#include "util/file_read.h"
#include "util/utf8.h"

namespace rg::git {
namespace {

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

// One "name <email>" of a mailmap line; `rest` is left after the ">".
bool parse_name_email(std::string_view& rest, std::string_view& name, std::string_view& email) {
  size_t open = rest.find('<');
  if (open == std::string_view::npos) return false;
  size_t close = rest.find('>', open + 1);
  if (close == std::string_view::npos) return false;
  name = trim_ascii(rest.substr(0, open));
  email = rest.substr(open + 1, close - open - 1);
  rest.remove_prefix(close + 1);
  return true;
}

std::optional<std::string> non_empty(std::string_view s) {
  if (s.empty()) return std::nullopt;
  return std::string(s);
}

// Length of the white-space character starting `s` at `i`, 0 when none starts there.
size_t space_length_at(std::string_view s, size_t i) {
  const size_t length = utf8_sequence_length(s, i);
  return length != 0 && is_unicode_space(decode_utf8(s.substr(i)).code) ? length : 0;
}

// Length of the white-space character ending `s`, 0 when it does not end in one.
size_t trailing_space_length(std::string_view s) {
  for (size_t n = 1; n <= 4 && n <= s.size(); ++n) {
    if (utf8_sequence_length(s, s.size() - n) == n) return space_length_at(s, s.size() - n);
  }
  return 0;
}

void add_source(Mailmap& map, Result<std::string> text) {
  if (text.ok()) map.add_text(*text);
}

// Resolved on a handle of its own whose object reads are bounded: a revision naming an object at
// the end of a loop of deltas (or passing through one on the way, a tree or a tag) fails at
// once, where the library would follow the loop, its memory growing until none is left.
Result<std::string> read_blob(git_repository* repo, const std::string& spec) {
  RG_TRY(Ptr<git_repository> guarded, clone_handle(repo));
  RG_TRY_STATUS(guard_object_reads(guarded.get(), repo));
  git_object* raw = nullptr;
  RG_TRY_STATUS(check(git_revparse_single(&raw, guarded.get(), spec.c_str())));
  Ptr<git_object> object(raw);
  git_object* peeled = nullptr;
  RG_TRY_STATUS(check(git_object_peel(&peeled, object.get(), GIT_OBJECT_BLOB)));
  Ptr<git_blob> blob(reinterpret_cast<git_blob*>(peeled));
  return std::string(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                     static_cast<size_t>(git_blob_rawsize(blob.get())));
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  while (!text.empty()) {
    const size_t length = space_length_at(text, 0);
    if (length == 0) break;
    text.remove_prefix(length);
  }
  while (size_t n = trailing_space_length(text)) text.remove_suffix(n);
  return text;
}

void Mailmap::add_text(std::string_view text) {
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);

    std::string_view rest = trim_ascii(line);
    if (rest.empty() || rest.front() == '#') continue;
    std::string_view name1, email1, name2, email2;
    // Git drops a line whose first e-mail is empty; only the second (the one found in commits)
    // may be empty.
    if (!parse_name_email(rest, name1, email1) || email1.empty()) continue;
    bool has_commit_email = parse_name_email(rest, name2, email2);

    // "Proper <proper> Commit <commit>": the second pair is the one found in commits; with a
    // single pair, its e-mail is both the key and left as it is.
    Replacement replacement;
    replacement.name = non_empty(name1);
    std::string_view key_email = email1;
    std::optional<std::string_view> key_name;
    if (has_commit_email) {
      replacement.email = std::string(email1);
      key_email = email2;
      if (!name2.empty()) key_name = name2;
    }

    EmailEntry& entry = by_email_[ascii_lower(key_email)];
    if (key_name) {
      // Keyed by name and e-mail, a later line replaces the earlier one whole, as git does.
      entry.by_name[ascii_lower(*key_name)] = std::move(replacement);
      continue;
    }
    // Keyed by e-mail alone, a later line overrides only what it gives.
    Replacement& target = entry.any_name ? *entry.any_name : entry.any_name.emplace();
    if (replacement.name) target.name = std::move(replacement.name);
    if (replacement.email) target.email = std::move(replacement.email);
  }
}

Mailmap Mailmap::load(git_repository* repo) {
  Mailmap map;
  const char* work_dir = git_repository_workdir(repo);
  if (work_dir != nullptr)
    add_source(map, read_regular_file(std::filesystem::path(work_dir) / ".mailmap"));

  Result<ConfigSnapshot> config = ConfigSnapshot::of(repo);
  if (!config.ok()) return map;
  std::optional<std::string> blob = config->get("mailmap.blob");
  if (!blob && git_repository_is_bare(repo)) blob = "HEAD:.mailmap";
  if (blob) add_source(map, read_blob(repo, *blob));
  if (std::optional<std::string> file =
          config->get_path("mailmap.file", ConfigSnapshot::library_home()))
    add_source(map, read_regular_file(*file));
  return map;
}

void Mailmap::resolve(std::string_view name, std::string_view email, std::string& name_out,
                      std::string& email_out) const {
  name_out.assign(name);
  email_out.assign(email);
  if (by_email_.empty()) return;
  auto found = by_email_.find(ascii_lower(email));
  if (found == by_email_.end()) return;
  const EmailEntry& entry = found->second;
  const Replacement* replacement = nullptr;
  if (!entry.by_name.empty()) {
    auto by_name = entry.by_name.find(ascii_lower(name));
    if (by_name != entry.by_name.end()) replacement = &by_name->second;
  }
  if (replacement == nullptr && entry.any_name) replacement = &*entry.any_name;
  if (replacement == nullptr) return;
  if (replacement->name) name_out = *replacement->name;
  if (replacement->email) email_out = *replacement->email;
}

}  // namespace rg::git
