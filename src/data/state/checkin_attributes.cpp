#include "data/state/checkin_attributes.h"

#include <sys/stat.h>
#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unordered_map>

#include "cotal/ignore.h"
#include "data/objects/file_mode.h"
#include "util/file_read.h"

namespace rg::git {
namespace {

// git passes over larger attribute files and longer lines, with a warning.
constexpr size_t kMaxFileSize = size_t{100} * 1024 * 1024;
constexpr size_t kMaxLineLength = 2048;
constexpr std::string_view kBlank = " \t\r\n";
constexpr std::string_view kMacroPrefix = "[attr]";
constexpr std::string_view kFileName = ".gitattributes";

enum class State : uint8_t { Unspecified, Set, Unset, Value };

struct Assignment {
  std::string name;
  State state = State::Set;
  std::string value;  // State::Value
};

struct Rule {
  std::optional<cotal::IgnoreFile> pattern;  // none: the definition of the macro `macro`
  std::string macro;
  std::vector<Assignment> assignments;
};

// The rules of one attribute file, in file order, and the folder its patterns are relative to.
struct Frame {
  std::string folder;  // "" for the top folder and the files outside the work tree
  std::vector<Rule> rules;
};

bool valid_name(std::string_view name) {
  if (name.empty() || name[0] == '-' || name.starts_with("builtin_")) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
  });
}

// A pattern in C-style double quotes, as git writes paths with special bytes; none when the
// quoting is not closed (git then takes the token as it is).
std::optional<std::string> unquote(std::string_view line, size_t& end) {
  std::string out;
  for (size_t i = 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      end = i + 1;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == line.size()) return std::nullopt;
    c = line[i];
    switch (c) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case '\\':
      case '"': out += c; break;
      default: {
        if (c < '0' || c > '3' || i + 2 >= line.size()) return std::nullopt;
        int value = c - '0';
        for (int k = 1; k <= 2; ++k) {
          const char d = line[i + size_t(k)];
          if (d < '0' || d > '7') return std::nullopt;
          value = value * 8 + (d - '0');
        }
        out += char(value);
        i += 2;
      }
    }
  }
  return std::nullopt;
}

// One line of an attribute file, or none when git passes it over (a comment, a negative
// pattern, a macro where none may be defined, an invalid attribute name).
std::optional<Rule> parse_line(std::string_view line, bool macros_allowed) {
  const size_t first = line.find_first_not_of(kBlank);
  if (first == std::string_view::npos || line[first] == '#') return std::nullopt;
  line.remove_prefix(first);
  std::string pattern;
  size_t end = std::string_view::npos;
  std::optional<std::string> quoted;
  if (line[0] == '"') quoted = unquote(line, end);
  if (quoted) {
    pattern = std::move(*quoted);
  } else {
    end = std::min(line.find_first_of(kBlank), line.size());
    pattern = std::string(line.substr(0, end));
  }
  line.remove_prefix(end);

  Rule rule;
  if (pattern.size() > kMacroPrefix.size() && pattern.starts_with(kMacroPrefix)) {
    if (!macros_allowed) return std::nullopt;
    rule.macro = pattern.substr(kMacroPrefix.size());
    if (!valid_name(rule.macro)) return std::nullopt;
  } else {
    if (pattern.starts_with('!')) return std::nullopt;
    // The ignore-file parser reads a leading "#" as a comment; here it is part of the name.
    if (pattern.starts_with('#')) pattern.insert(0, 1, '\\');
    rule.pattern = cotal::IgnoreFile::parse(pattern);
  }
  for (size_t at = line.find_first_not_of(kBlank); at != std::string_view::npos;
       at = line.find_first_not_of(kBlank, at)) {
    const size_t stop = std::min(line.find_first_of(kBlank, at), line.size());
    std::string_view token = line.substr(at, stop - at);
    at = stop;
    Assignment assignment;
    const size_t equals = token.find('=');
    std::string_view name = token.substr(0, equals);
    if (name.starts_with('-') || name.starts_with('!')) {
      assignment.state = name[0] == '-' ? State::Unset : State::Unspecified;
      name.remove_prefix(1);
    } else if (equals != std::string_view::npos) {
      assignment.state = State::Value;
      assignment.value = std::string(token.substr(equals + 1));
    }
    if (!valid_name(name)) return std::nullopt;
    assignment.name = std::string(name);
    rule.assignments.push_back(std::move(assignment));
  }
  return rule;
}

std::shared_ptr<const Frame> parse_file(std::string_view text, std::string folder,
                                        bool macros_allowed) {
  auto frame = std::make_shared<Frame>();
  frame->folder = std::move(folder);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() >= kMaxLineLength) continue;
    if (std::optional<Rule> rule = parse_line(line, macros_allowed))
      frame->rules.push_back(std::move(*rule));
  }
  return frame;
}

// What a file outside the work tree gives: its rules (none when absent or unreadable), and
// whether it may be opened without blocking.
struct ReadFile {
  std::shared_ptr<const Frame> frame;
  bool safe = true;
};

// Absent, or a regular file (links followed): nothing that blocks the one who opens it.
bool safe_to_open(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  return S_ISREG(st.st_mode);
}

ReadFile read_outside_file(const std::string& path) {
  ReadFile out;
  out.safe = safe_to_open(path);
  if (!out.safe) return out;
  // Absent or a regular file here: an absent one fails the read and gives no rules.
  Result<std::string> text = read_regular_file(path);
  if (text.ok() && text->size() < kMaxFileSize) out.frame = parse_file(*text, "", true);
  return out;
}

const std::string_view kBuiltin = "[attr]binary -diff -merge -text\n";

// git's reading of `text` and `crlf` for the end-of-line decision: whether it makes the file
// binary, text, or leaves it undecided.
enum class Eol : uint8_t { Undefined, Binary, Text };

}  // namespace

struct CheckinAttributes::Rules {
  // The `.gitattributes` of one folder over those of the folders above it.
  struct Folder {
    std::shared_ptr<const Folder> parent;
    std::shared_ptr<const Frame> frame;  // null: no rules here
    bool safe = true;                    // this file and every one above it
    bool any_rules = false;              // here or above
  };

  AttributeSources sources;
  std::vector<std::shared_ptr<const Frame>> outside;  // top first: info, then user, system, builtin
  size_t info_frames = 0;                             // how many of `outside` come before the tree
  bool outside_safe = true;
  bool outside_rules = false;
  std::unordered_map<std::string, const Rule*> macros;

  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<const Folder>> folders;
  // The folder of the last path each thread decided: paths come in index order.
  struct Last {
    std::string rel;
    std::shared_ptr<const Folder> folder;
  };
  tbb::enumerable_thread_specific<Last> last;

  std::shared_ptr<const Folder> folder(std::string_view rel) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto known = folders.find(std::string(rel));
      if (known != folders.end()) return known->second;
    }
    std::shared_ptr<const Folder> made = load(std::string(rel));
    std::lock_guard<std::mutex> lock(mutex);
    return folders.emplace(std::string(rel), std::move(made)).first->second;
  }

  std::shared_ptr<const Folder> load(const std::string& rel) {
    auto node = std::make_shared<Folder>();
    if (!rel.empty()) {
      const size_t slash = rel.rfind('/');
      node->parent = folder(slash == std::string::npos ? std::string_view() : rel.substr(0, slash));
      node->safe = node->parent->safe;
      node->any_rules = node->parent->any_rules;
    } else {
      node->safe = outside_safe;
    }
    const std::string relative =
        rel.empty() ? std::string(kFileName) : rel + "/" + std::string(kFileName);
    const std::string path = sources.work_tree + "/" + relative;
    std::optional<std::string> text;
    struct stat st;
    const bool present = ::lstat(path.c_str(), &st) == 0;
    if (present && S_ISREG(st.st_mode)) {
      Result<std::string> read = read_regular_file(path);
      if (read.ok() && read->size() < kMaxFileSize) text = std::move(*read);
    } else if (present && !S_ISLNK(st.st_mode)) {
      // A folder, FIFO or device in its place: no rules (git reads nothing from it), and a
      // reader of attribute files could block on it.
      node->safe = false;
      return node;
    } else if (!safe_to_open(path)) {
      node->safe = false;  // a link (or nothing) in its place, leading to something that blocks
    }
    // git reads no link in the work tree as an attribute file: a missing file or a link, the
    // index's copy.
    if (!text) text = from_index(relative);
    if (text) {
      node->frame = parse_file(*text, rel, rel.empty());
      node->any_rules = node->any_rules || !node->frame->rules.empty();
    }
    return node;
  }

  std::optional<std::string> from_index(const std::string& relative) const {
    if (sources.index == nullptr || !sources.read_blob) return std::nullopt;
    const std::vector<IndexEntry>& entries = sources.index->entries;
    auto at = std::lower_bound(
        entries.begin(), entries.end(), relative,
        [](const IndexEntry& entry, const std::string& path) { return entry.path < path; });
    const IndexEntry* chosen = nullptr;
    for (; at != entries.end() && at->path == relative; ++at)
      if (at->stage == 0 || (at->stage == 2 && chosen == nullptr)) chosen = &*at;
    if (chosen == nullptr || mode_type(chosen->mode) != kModeRegular) return std::nullopt;
    std::optional<std::string> text = sources.read_blob(chosen->id);
    if (text && text->size() >= kMaxFileSize) return std::nullopt;
    return text;
  }

  // Fills `assigned` from `rule`'s assignments, last first, expanding the macros set on the way.
  void fill(const std::vector<Assignment>& assignments,
            std::vector<const Assignment*>& assigned) const {
    for (auto a = assignments.rbegin(); a != assignments.rend(); ++a) {
      const bool known = std::any_of(assigned.begin(), assigned.end(),
                                     [&](const Assignment* b) { return b->name == a->name; });
      if (known) continue;
      assigned.push_back(&*a);
      if (a->state != State::Set) continue;
      auto macro = macros.find(a->name);
      if (macro != macros.end()) fill(macro->second->assignments, assigned);
    }
  }

  void match_frame(const Frame& frame, std::string_view path,
                   std::vector<const Assignment*>& assigned) const {
    std::string_view below = path;
    if (!frame.folder.empty()) below.remove_prefix(frame.folder.size() + 1);
    const size_t slash = below.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? below : below.substr(slash + 1);
    for (auto rule = frame.rules.rbegin(); rule != frame.rules.rend(); ++rule) {
      if (!rule->pattern) continue;
      if (rule->pattern->match(below, name, false) == cotal::IgnoreVerdict::Ignore)
        fill(rule->assignments, assigned);
    }
  }
};

CheckinAttributes::CheckinAttributes(AttributeSources sources) : rules_(std::make_unique<Rules>()) {
  Rules& r = *rules_;
  r.sources = std::move(sources);
  if (r.sources.info) {
    ReadFile file = read_outside_file(*r.sources.info);
    r.outside_safe = r.outside_safe && file.safe;
    if (file.frame) r.outside.push_back(file.frame);
  }
  r.info_frames = r.outside.size();
  for (auto path = r.sources.system_and_user.rbegin(); path != r.sources.system_and_user.rend();
       ++path) {
    ReadFile file = read_outside_file(*path);
    r.outside_safe = r.outside_safe && file.safe;
    if (file.frame) r.outside.push_back(file.frame);
  }
  r.outside.push_back(parse_file(kBuiltin, "", true));
  for (const auto& frame : r.outside)
    for (const Rule& rule : frame->rules) r.outside_rules = r.outside_rules || rule.pattern;

  // Macros: the definition nearest the top of the stack wins, the last in its file.
  const std::shared_ptr<const Rules::Folder> top = r.folder("");
  std::vector<const Frame*> stack;
  for (size_t i = 0; i < r.info_frames; ++i) stack.push_back(r.outside[i].get());
  if (top->frame) stack.push_back(top->frame.get());
  for (size_t i = r.info_frames; i < r.outside.size(); ++i) stack.push_back(r.outside[i].get());
  for (const Frame* frame : stack)
    for (auto rule = frame->rules.rbegin(); rule != frame->rules.rend(); ++rule)
      if (!rule->pattern) r.macros.emplace(rule->macro, &*rule);
}

CheckinAttributes::~CheckinAttributes() = default;

CheckinDecision CheckinAttributes::decide(std::string_view path) const {
  Rules& r = *rules_;
  const size_t slash = path.rfind('/');
  const std::string_view rel = slash == std::string_view::npos ? "" : path.substr(0, slash);
  Rules::Last& last = r.last.local();
  if (!last.folder || last.rel != rel) {
    last.folder = r.folder(rel);
    last.rel = std::string(rel);
  }
  const Rules::Folder& folder = *last.folder;
  CheckinDecision decision;
  decision.files_safe = folder.safe;
  if (!folder.any_rules && !r.outside_rules) return decision;

  std::vector<const Assignment*> assigned;
  for (size_t i = 0; i < r.info_frames; ++i) r.match_frame(*r.outside[i], path, assigned);
  for (const Rules::Folder* f = &folder; f != nullptr; f = f->parent.get())
    if (f->frame) r.match_frame(*f->frame, path, assigned);
  for (size_t i = r.info_frames; i < r.outside.size(); ++i)
    r.match_frame(*r.outside[i], path, assigned);

  const auto state_of = [&](std::string_view name) -> const Assignment* {
    for (const Assignment* a : assigned)
      if (a->name == name) return a;
    return nullptr;
  };
  const auto is = [&](std::string_view name, State state) {
    const Assignment* a = state_of(name);
    return a != nullptr && a->state == state;
  };
  // ident only when set; a filter only by name; an encoding named (set is git's error).
  const Assignment* encoding = state_of("working-tree-encoding");
  if (is("ident", State::Set) || is("filter", State::Value) ||
      (encoding != nullptr && (encoding->state == State::Set ||
                               (encoding->state == State::Value && !encoding->value.empty())))) {
    decision.conversion = Conversion::Possible;
    return decision;
  }
  const auto eol_of = [&](std::string_view name) {
    const Assignment* a = state_of(name);
    if (a == nullptr || a->state == State::Unspecified) return Eol::Undefined;
    if (a->state == State::Set) return Eol::Text;
    if (a->state == State::Unset) return Eol::Binary;
    return a->value == "input" || a->value == "auto" ? Eol::Text : Eol::Undefined;
  };
  Eol eol = eol_of("text");
  if (eol == Eol::Undefined) eol = eol_of("crlf");
  decision.conversion = eol == Eol::Binary ? Conversion::None : Conversion::IfCarriageReturn;
  return decision;
}

}  // namespace rg::git
