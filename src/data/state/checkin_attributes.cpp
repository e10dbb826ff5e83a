#include "data/state/checkin_attributes.h"

#include <sys/stat.h>
#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "data/objects/file_mode.h"
#include "data/state/attribute_pattern.h"
#include "fileio/file.h"

namespace rg::git {
namespace {

// git passes over larger attribute files and longer lines, with a warning.
constexpr size_t kMaxFileSize = size_t{100} * 1024 * 1024;
constexpr size_t kMaxLineLength = 2048;
constexpr std::string_view kBlank = " \t\r\n";
constexpr std::string_view kMacroPrefix = "[attr]";
constexpr std::string_view kFileName = ".gitattributes";
constexpr std::string_view kBuiltin = "[attr]binary -diff -merge -text\n";

enum class State : uint8_t { Unspecified, Set, Unset, Value };

// The attributes a check-in reads have the first ids; every macro name gets one after them.
// Any other attribute can change nothing here and is passed over.
enum Known : uint32_t { kText, kCrlf, kEol, kIdent, kEncoding, kKnownCount };
constexpr std::string_view kKnownNames[kKnownCount] = {"text", "crlf", "eol", "ident",
                                                       "working-tree-encoding"};

// Rule flags: git's pattern flags, and where the pattern's bytes are.
constexpr uint8_t kMacro = 1;      // a macro definition: the "pattern" is the macro's name
constexpr uint8_t kNoDir = 2;      // no "/": matched against the last component
constexpr uint8_t kMustBeDir = 4;  // a trailing "/": matches folders only, so never a file
constexpr uint8_t kEndsWith = 8;   // "*" and a literal: the name's end is compared
constexpr uint8_t kQuoted = 16;    // the pattern is in the frame's `quoted`, unescaped
constexpr uint8_t kLiteral = 32;   // no wildcard: the bytes are compared

// One line of an attribute file, kept to 12 bytes (a line is shorter than 2048 bytes): the
// bytes stay in the file's text, so a file of millions of lines takes under twice its size. Its
// attributes are read again from the text when the pattern matches.
struct Rule {
  uint32_t pattern_at;  // in the frame's text, or in `quoted` with kQuoted
  uint32_t states_at;   // in the frame's text
  uint32_t pattern_size : 11;
  uint32_t states_size : 11;
  uint32_t flags : 6;
  // The bytes before the first wildcard, kLongPrefix for 15 or more (then counted again).
  uint32_t short_prefix : 4;
};
constexpr uint32_t kLongPrefix = 15;

// The rules of one attribute file, in file order, and the folder its patterns are relative to.
struct Frame {
  std::string folder;  // "" for the top folder and the files outside the work tree
  std::shared_ptr<const void> owner;
  std::string_view text;  // the file's bytes, kept alive by `owner`
  std::string quoted;     // the unescaped patterns of quoted lines
  std::vector<Rule> rules;
  bool has_patterns = false;

  std::string_view pattern(const Rule& rule) const {
    const std::string_view from = rule.flags & kQuoted ? std::string_view(quoted) : text;
    return from.substr(rule.pattern_at, rule.pattern_size);
  }
  std::string_view states(const Rule& rule) const {
    return text.substr(rule.states_at, rule.states_size);
  }
};

bool valid_name(std::string_view name) {
  if (name.empty() || name[0] == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
  });
}

// A pattern in C-style double quotes, as git writes paths with special bytes, and where the
// text after the closing quote starts; none when the quoting is not closed or not valid (git
// then takes the token as it is).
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

// One attribute of a line: its name, state and value (views into the line).
struct Token {
  std::string_view name;
  State state = State::Set;
  std::string_view value;
};

// Reads the attribute at the start of `states` (no blank before it) and moves past it and
// the blanks after it; git's reading: "-name", "!name", "name=value" or "name".
Token next_token(std::string_view& states) {
  const size_t stop = std::min(states.find_first_of(kBlank), states.size());
  const std::string_view token = states.substr(0, stop);
  states.remove_prefix(std::min(states.find_first_not_of(kBlank, stop), states.size()));
  Token out;
  const size_t equals = token.find('=');
  out.name = token.substr(0, equals);
  if (out.name.starts_with('-') || out.name.starts_with('!')) {
    out.state = out.name[0] == '-' ? State::Unset : State::Unspecified;
    out.name.remove_prefix(1);
  } else if (equals != std::string_view::npos) {
    out.state = State::Value;
    out.value = token.substr(equals + 1);
  }
  return out;
}

// git's count of the pattern bytes before its first wildcard.
size_t literal_length(std::string_view pattern) {
  return std::min(pattern.find_first_of("*?[\\"), pattern.size());
}

// Reads one line (`at` its offset in `frame.text`) into `frame`, or passes over it as git
// does: a comment, a negative pattern, a macro where none may be defined, an invalid name.
void parse_line(Frame& frame, std::string_view line, size_t at, bool macros_allowed) {
  const size_t first = line.find_first_not_of(kBlank);
  if (first == std::string_view::npos || line[first] == '#') return;
  if (line.size() >= kMaxLineLength) return;
  std::string_view rest = line.substr(first);
  std::string_view name;
  std::string unquoted;
  size_t end = std::string_view::npos;
  std::optional<std::string> quoted;
  if (rest[0] == '"') quoted = unquote(rest, end);
  if (quoted) {
    unquoted = std::move(*quoted);
    name = unquoted;
  } else {
    end = std::min(rest.find_first_of(kBlank), rest.size());
    name = rest.substr(0, end);
  }
  // git reads the pattern as a C string: an escaped NUL ends it.
  name = name.substr(0, name.find('\0'));
  std::string_view states = rest.substr(end);
  states.remove_prefix(std::min(states.find_first_not_of(kBlank), states.size()));

  static_assert(sizeof(Rule) == 12);
  Rule rule{};
  if (name.size() > kMacroPrefix.size() && name.starts_with(kMacroPrefix)) {
    if (!macros_allowed) return;
    rule.flags = kMacro;
    name.remove_prefix(kMacroPrefix.size());
    name.remove_prefix(std::min(name.find_first_not_of(kBlank), name.size()));
    name = name.substr(0, std::min(name.find_first_of(kBlank), name.size()));
    if (!valid_name(name)) return;
  } else {
    if (name.starts_with('!')) return;  // git warns: negative patterns are not for attributes
    if (name.ends_with('/')) {
      rule.flags |= kMustBeDir;
      name.remove_suffix(1);
    }
    if (name.find('/') == std::string_view::npos) rule.flags |= kNoDir;
    const size_t prefix = literal_length(name);
    if (prefix == name.size()) rule.flags |= kLiteral;
    rule.short_prefix = uint32_t(std::min<size_t>(prefix, kLongPrefix));
    if (name.starts_with('*') && literal_length(name.substr(1)) == name.size() - 1 &&
        !(rule.flags & kMustBeDir))
      rule.flags |= kEndsWith;
  }
  for (std::string_view check = states; !check.empty();)
    if (!valid_name(next_token(check).name)) return;

  if (quoted) {
    rule.flags |= kQuoted;
    rule.pattern_at = uint32_t(frame.quoted.size());
    frame.quoted.append(name);
  } else {
    rule.pattern_at = uint32_t(at + size_t(name.data() - line.data()));
  }
  rule.pattern_size = uint32_t(name.size()) & 0x7ff;
  rule.states_at = uint32_t(at + size_t(states.data() - line.data()));
  rule.states_size = uint32_t(states.size()) & 0x7ff;
  frame.has_patterns = frame.has_patterns || !(rule.flags & kMacro);
  frame.rules.push_back(rule);
}

// How the bytes of an attribute file are split into lines: a file is read line by line (a
// CR before the LF dropped, a UTF-8 byte-order mark skipped, each line ending at a NUL); a
// blob of the index is one C string, cut at its first NUL, its lines taken as they are.
enum class Origin : uint8_t { File, Blob };

std::shared_ptr<const Frame> parse_frame(BlobText text, std::string folder, bool macros_allowed,
                                         Origin origin) {
  auto frame = std::make_shared<Frame>();
  frame->folder = std::move(folder);
  frame->owner = std::move(text.owner);
  std::string_view bytes = text.bytes;
  if (origin == Origin::Blob) bytes = bytes.substr(0, bytes.find('\0'));
  frame->text = bytes;
  frame->rules.reserve(size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    size_t line_at = at;
    if (origin == Origin::File) {
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (at == 0 && line.starts_with("\xEF\xBB\xBF")) {
        line.remove_prefix(3);
        line_at = 3;
      }
      line = line.substr(0, line.find('\0'));
    }
    at = end + 1;
    parse_line(*frame, line, line_at, macros_allowed);
  }
  return frame;
}

BlobText owned(std::string text) {
  auto owner = std::make_shared<const std::string>(std::move(text));
  return BlobText{owner, *owner};
}

// A regular file's bytes, or none when it cannot be opened as one (a FIFO is never opened) or
// is too large for git.
std::optional<std::string> read_attribute_file(const std::string& path, fileio::Links links) {
  fileio::Outcome<fileio::File> file = fileio::open_regular(path.c_str(), links);
  if (!file.ok() || uint64_t(file->status().st_size) >= kMaxFileSize) return std::nullopt;
  std::optional<std::string> text =
      fileio::read_all(*file, fileio::Extent::ReportedSize).value_or_none();
  if (text && text->size() >= kMaxFileSize) return std::nullopt;
  return text;
}

// Whether the rule's pattern matches the file at `path` (`name_at`: where its last component
// starts), as git matches attribute patterns: a pattern without "/" against the name, any
// other against the path below the frame's folder.
bool matches(const Frame& frame, const Rule& rule, std::string_view path, size_t name_at,
             bool fold) {
  if (rule.flags & kMustBeDir) return false;
  std::string_view pattern = frame.pattern(rule);
  if (rule.flags & kNoDir) {
    const std::string_view name = path.substr(name_at);
    if (rule.flags & kLiteral) return same_bytes(pattern, name, fold);
    if (rule.flags & kEndsWith) {
      const std::string_view tail = pattern.substr(1);
      return tail.size() <= name.size() &&
             same_bytes(tail, name.substr(name.size() - tail.size()), fold);
    }
    return wild_match(pattern, name, false, fold);
  }
  size_t prefix = rule.short_prefix < kLongPrefix ? rule.short_prefix : literal_length(pattern);
  if (pattern.starts_with('/')) {
    pattern.remove_prefix(1);
    --prefix;
  }
  std::string_view below = frame.folder.empty() ? path : path.substr(frame.folder.size() + 1);
  if (prefix > 0) {
    if (prefix > below.size() ||
        !same_bytes(pattern.substr(0, prefix), below.substr(0, prefix), fold))
      return false;
    pattern.remove_prefix(prefix);
    below.remove_prefix(prefix);
    if (pattern.empty() && below.empty()) return true;
  }
  return wild_match(pattern, below, true, fold);
}

// What a file outside the work tree gives: its rules, none when absent, unreadable, no
// regular file (links followed) or too large.
std::shared_ptr<const Frame> read_outside_file(const std::string& path) {
  std::optional<std::string> text = read_attribute_file(path, fileio::Links::Follow);
  if (!text) return nullptr;
  return parse_frame(owned(std::move(*text)), "", true, Origin::File);
}

}  // namespace

struct CheckinAttributes::Rules {
  // The `.gitattributes` of one folder over those of the folders above it.
  struct Folder {
    std::shared_ptr<const Folder> parent;
    std::shared_ptr<const Frame> frame;  // null: no rules here
    bool any_patterns = false;           // here or above
  };
  // A folder read once, however many threads ask for it at the same time.
  struct Slot {
    std::once_flag once;
    std::shared_ptr<const Folder> folder;
  };
  // One attribute of a line or of a macro's expansion in 4 bytes: its state in bits 29-30,
  // below them its id, or for State::Value the place of its id and value among the `Valued`
  // of the same list (values are rare: a chain of macros has none). The top bit is free for
  // `expansion`'s use.
  using Step = uint32_t;
  static constexpr uint32_t kIdBits = 29;
  static constexpr uint32_t kIdMask = (uint32_t{1} << kIdBits) - 1;
  static constexpr uint32_t kInline = uint32_t{1} << 31;
  struct Valued {
    uint32_t id;
    std::string_view value;
  };
  struct Steps {
    std::vector<Step> steps;
    std::vector<Valued> valued;
    void clear() {
      steps.clear();
      valued.clear();
    }
  };
  struct Value {
    State state = State::Unspecified;
    std::string_view value;
  };
  struct Cursor {
    const Step* begin;
    const Step* end;  // filled from the end down, as git fills
    const Valued* valued;
  };
  // Which attributes the current path has filled, one bit an id. A path that touches few ids
  // clears only those; one that touches many clears the whole table, which then costs no more
  // than the filling did.
  struct Filled {
    std::vector<uint64_t> bits;
    std::vector<uint32_t> touched;
    size_t limit = 0;
    bool overflow = false;

    void size_for(size_t ids) {
      if (bits.size() * 64 >= ids) return;
      bits.assign((ids + 63) / 64, 0);
      touched.clear();
      overflow = false;
      limit = std::max<size_t>(64, ids / 32);
    }
    bool test(uint32_t id) const { return bits[id / 64] >> (id % 64) & 1; }
    // Marks `id` filled; false when it was already.
    bool mark(uint32_t id) {
      uint64_t& word = bits[id / 64];
      const uint64_t bit = uint64_t{1} << (id % 64);
      if (word & bit) return false;
      word |= bit;
      if (!overflow) {
        if (touched.size() < limit)
          touched.push_back(id);
        else
          overflow = true;
      }
      return true;
    }
    void clear() {
      if (overflow)
        std::fill(bits.begin(), bits.end(), 0);
      else
        for (const uint32_t id : touched) bits[id / 64] = 0;
      touched.clear();
      overflow = false;
    }
  };
  struct PerThread {
    std::string rel;  // the folder of the last path this thread decided: paths come in order
    std::shared_ptr<const Folder> folder;
    // Only the known attributes' values are kept; a macro is expanded as it is filled.
    Filled filled;
    Value known[kKnownCount];
    Steps matched;
    std::vector<Cursor> stack;
  };

  AttributeSources sources;
  std::once_flag started;
  std::vector<std::shared_ptr<const Frame>> outside;  // top first: info, then user, system, builtin
  size_t info_frames = 0;                             // how many of `outside` come before the tree
  bool outside_patterns = false;
  // The files macros are read from, in the order their definitions win, and where each one's
  // lines start in the numbering of all their lines.
  std::vector<const Frame*> macro_frames;
  std::vector<uint32_t> macro_frame_start;
  // The winning definition of every macro whose name is not a known attribute, sorted by name,
  // as a line number: its id is kKnownCount + its place. A name is read from the file's bytes.
  std::vector<uint32_t> definitions;
  // By id, its expansion: a macro of one attribute (a chain's every link) holds that step
  // itself, marked kInline; any other where its steps are in `expansions`, there counted
  // first. 0: nothing to expand (the first count of `expansions`, always 0).
  std::vector<uint32_t> expansion;
  Steps expansions;

  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<Slot>> folders;
  tbb::enumerable_thread_specific<PerThread> per_thread;

  size_t id_count() const { return expansion.size(); }

  // The frame and line of a line number.
  std::pair<const Frame*, const Rule*> line_of(uint32_t number) const {
    size_t f = std::upper_bound(macro_frame_start.begin(), macro_frame_start.end(), number) -
               macro_frame_start.begin() - 1;
    return {macro_frames[f], &macro_frames[f]->rules[number - macro_frame_start[f]]};
  }
  std::string_view name_of(uint32_t number) const {
    const auto [frame, rule] = line_of(number);
    return frame->pattern(*rule);
  }

  void start() {
    if (sources.info) {
      std::shared_ptr<const Frame> frame = read_outside_file(*sources.info);
      if (frame) outside.push_back(std::move(frame));
    }
    info_frames = outside.size();
    for (auto path = sources.system_and_user.rbegin(); path != sources.system_and_user.rend();
         ++path) {
      std::shared_ptr<const Frame> frame = read_outside_file(*path);
      if (frame) outside.push_back(std::move(frame));
    }
    outside.push_back(parse_frame(BlobText{nullptr, kBuiltin}, "", true, Origin::File));
    for (const auto& frame : outside) outside_patterns = outside_patterns || frame->has_patterns;

    // Macros: the definition nearest the top of the stack wins, the last in its file.
    const std::shared_ptr<const Folder> top = folder("");
    for (size_t i = 0; i < info_frames; ++i) macro_frames.push_back(outside[i].get());
    if (top->frame) macro_frames.push_back(top->frame.get());
    for (size_t i = info_frames; i < outside.size(); ++i) macro_frames.push_back(outside[i].get());
    uint32_t lines = 0;
    for (const Frame* frame : macro_frames) {
      macro_frame_start.push_back(lines);
      lines += uint32_t(frame->rules.size());
    }
    // Every definition sorted by name, then by precedence (files in stack order, a file's
    // later lines first); the first of each name wins. Sorted in place: no other copy.
    size_t count = 0;
    for (const Frame* frame : macro_frames)
      count += size_t(std::count_if(frame->rules.begin(), frame->rules.end(),
                                    [](const Rule& rule) { return rule.flags & kMacro; }));
    definitions.reserve(count);
    for (size_t f = 0; f < macro_frames.size(); ++f)
      for (uint32_t i = 0; i < macro_frames[f]->rules.size(); ++i)
        if (macro_frames[f]->rules[i].flags & kMacro)
          definitions.push_back(macro_frame_start[f] + i);
    std::sort(definitions.begin(), definitions.end(), [this](uint32_t a, uint32_t b) {
      const auto [frame_a, rule_a] = line_of(a);
      const auto [frame_b, rule_b] = line_of(b);
      const std::string_view name_a = frame_a->pattern(*rule_a);
      const std::string_view name_b = frame_b->pattern(*rule_b);
      if (name_a != name_b) return name_a < name_b;
      if (frame_a != frame_b) return a < b;  // frames are numbered in stack order
      return a > b;
    });
    definitions.erase(
        std::unique(definitions.begin(), definitions.end(),
                    [this](uint32_t a, uint32_t b) { return name_of(a) == name_of(b); }),
        definitions.end());
    std::optional<uint32_t> known_definition[kKnownCount];
    definitions.erase(std::remove_if(definitions.begin(), definitions.end(),
                                     [&](uint32_t number) {
                                       const auto known =
                                           std::find(std::begin(kKnownNames), std::end(kKnownNames),
                                                     name_of(number));
                                       if (known == std::end(kKnownNames)) return false;
                                       known_definition[known - std::begin(kKnownNames)] = number;
                                       return true;
                                     }),
                      definitions.end());

    const size_t ids = kKnownCount + definitions.size();
    const auto definition_of = [&](size_t id) -> std::optional<uint32_t> {
      return id < kKnownCount ? known_definition[id] : definitions[id - kKnownCount];
    };
    // Counted first, so the expansions take no more than they need.
    size_t steps = 1, valued = 0;
    for (size_t id = 0; id < ids; ++id)
      if (const std::optional<uint32_t> number = definition_of(id)) {
        const auto [frame, rule] = line_of(*number);
        size_t count = 0;
        count_states(frame->states(*rule), count, valued);
        if (count > 1) steps += 1 + count;
      }
    expansions.steps.reserve(steps + 2);  // a macro of one step is read here, then moved
    expansions.valued.reserve(valued);
    expansions.steps.push_back(0);
    expansion.resize(ids, 0);
    for (size_t id = 0; id < ids; ++id) {
      const std::optional<uint32_t> number = definition_of(id);
      if (!number) continue;
      const auto [frame, rule] = line_of(*number);
      const size_t at = expansions.steps.size();
      expansions.steps.push_back(0);
      read_states(frame->states(*rule), expansions);
      const size_t count = expansions.steps.size() - at - 1;
      if (count == 1) {
        expansion[id] = kInline | expansions.steps.back();
        expansions.steps.resize(at);
      } else if (count == 0) {
        expansions.steps.resize(at);
      } else {
        expansions.steps[at] = uint32_t(count);
        expansion[id] = uint32_t(at);
      }
    }
  }

  std::optional<uint32_t> id_of(std::string_view name) const {
    for (uint32_t id = 0; id < kKnownCount; ++id)
      if (name == kKnownNames[id]) return id;
    const auto at = std::lower_bound(
        definitions.begin(), definitions.end(), name,
        [this](uint32_t number, std::string_view wanted) { return name_of(number) < wanted; });
    if (at == definitions.end() || name_of(*at) != name) return std::nullopt;
    return uint32_t(kKnownCount + size_t(at - definitions.begin()));
  }

  void count_states(std::string_view states, size_t& steps, size_t& valued) const {
    while (!states.empty()) {
      const Token token = next_token(states);
      if (id_of(token.name)) {
        ++steps;
        if (token.state == State::Value) ++valued;
      }
    }
  }

  // Appends the attributes of a line that can change a decision, in line order.
  void read_states(std::string_view states, Steps& out) const {
    while (!states.empty()) {
      const Token token = next_token(states);
      const std::optional<uint32_t> id = id_of(token.name);
      if (!id) continue;
      uint32_t low = *id;
      if (token.state == State::Value) {
        low = uint32_t(out.valued.size());
        out.valued.push_back(Valued{*id, token.value});
      }
      out.steps.push_back(uint32_t(token.state) << kIdBits | low);
    }
  }

  std::shared_ptr<const Folder> folder(std::string_view rel) {
    std::shared_ptr<Slot> slot;
    {
      std::lock_guard<std::mutex> lock(mutex);
      std::shared_ptr<Slot>& known = folders[std::string(rel)];
      if (!known) known = std::make_shared<Slot>();
      slot = known;
    }
    std::call_once(slot->once, [&] { slot->folder = load(std::string(rel)); });
    return slot->folder;
  }

  std::shared_ptr<const Folder> load(const std::string& rel) {
    auto node = std::make_shared<Folder>();
    if (!rel.empty()) {
      const size_t slash = rel.rfind('/');
      node->parent = folder(slash == std::string::npos ? std::string_view() : rel.substr(0, slash));
      node->any_patterns = node->parent->any_patterns;
    }
    const std::string relative =
        rel.empty() ? std::string(kFileName) : rel + "/" + std::string(kFileName);
    const std::string path = sources.work_tree + "/" + relative;
    std::optional<BlobText> text;
    Origin origin = Origin::File;
    struct stat st;
    const bool present = ::lstat(path.c_str(), &st) == 0;
    if (present && S_ISREG(st.st_mode)) {
      if (std::optional<std::string> read = read_attribute_file(path, fileio::Links::Refuse))
        text = owned(std::move(*read));
    } else if (present && !S_ISLNK(st.st_mode)) {
      // A folder, FIFO or device in its place: no rules (git reads nothing from it).
      return node;
    }
    // git reads no link in the work tree as an attribute file: for a missing file or a link,
    // the index's copy.
    if (!text) {
      text = from_index(relative);
      origin = Origin::Blob;
    }
    if (text) {
      node->frame = parse_frame(std::move(*text), rel, rel.empty(), origin);
      node->any_patterns = node->any_patterns || node->frame->has_patterns;
    }
    return node;
  }

  std::optional<BlobText> from_index(const std::string& relative) const {
    if (sources.index == nullptr || !sources.read_blob) return std::nullopt;
    const IndexEntry* chosen = blob_entry(*sources.index, relative);
    if (chosen == nullptr || mode_type(chosen->mode) != kModeRegular) return std::nullopt;
    std::optional<BlobText> text = sources.read_blob(chosen->id);
    if (text && text->bytes.size() >= kMaxFileSize) return std::nullopt;
    return text;
  }

  // Fills the thread's values from `begin`..`end`, last first, each attribute once, a macro
  // set on the way expanded where it is set, as git fills them: by an explicit stack, so a
  // chain of macros costs no recursion and each macro is expanded at most once per path.
  // Returns whether every known attribute is decided.
  bool fill(PerThread& t, Cursor start, size_t& known) const {
    t.stack.clear();
    t.stack.push_back(start);
    while (!t.stack.empty()) {
      Cursor& cursor = t.stack.back();
      if (cursor.end == cursor.begin) {
        t.stack.pop_back();
        continue;
      }
      const Step step = *--cursor.end;
      const State state = State(step >> kIdBits & 3);
      uint32_t id = step & kIdMask;
      std::string_view value;
      if (state == State::Value) {
        value = cursor.valued[id].value;
        id = cursor.valued[id].id;
      }
      if (!t.filled.mark(id)) continue;
      if (id < kKnownCount) {
        t.known[id] = Value{state, value};
        if (++known == kKnownCount) return true;
      }
      if (state == State::Set && expansion[id] != 0) {
        const uint32_t entry = expansion[id];
        const bool one = entry & kInline;
        const Step* steps = one ? &expansion[id] : expansions.steps.data() + entry + 1;
        const size_t count = one ? 1 : expansions.steps[entry];
        const Cursor next{steps, steps + count, expansions.valued.data()};
        // A macro set last in its line takes the line's place: a chain keeps one cursor.
        if (cursor.end == cursor.begin)
          t.stack.back() = next;
        else
          t.stack.push_back(next);
      }
    }
    return false;
  }

  // Matches the frame's lines, last first; true when every known attribute is decided.
  bool match_frame(PerThread& t, const Frame& frame, std::string_view path, size_t name_at,
                   size_t& known) const {
    for (auto rule = frame.rules.rbegin(); rule != frame.rules.rend(); ++rule) {
      if ((rule->flags & kMacro) || !matches(frame, *rule, path, name_at, sources.ignore_case))
        continue;
      t.matched.clear();
      read_states(frame.states(*rule), t.matched);
      if (t.matched.steps.empty()) continue;
      const Cursor line{t.matched.steps.data(), t.matched.steps.data() + t.matched.steps.size(),
                        t.matched.valued.data()};
      if (fill(t, line, known)) return true;
    }
    return false;
  }
};

CheckinAttributes::CheckinAttributes(AttributeSources sources) : rules_(std::make_unique<Rules>()) {
  rules_->sources = std::move(sources);
}

CheckinAttributes::~CheckinAttributes() = default;

namespace {

// git's reading of `text` or `crlf` for the end of line.
EndOfLine end_of_line_of(State state, std::string_view value) {
  switch (state) {
    case State::Unspecified: return EndOfLine::Undefined;
    case State::Set: return EndOfLine::Text;
    case State::Unset: return EndOfLine::Binary;
    case State::Value:
      if (value == "input") return EndOfLine::Text;
      if (value == "auto") return EndOfLine::Auto;
      return EndOfLine::Undefined;
  }
  return EndOfLine::Undefined;
}

}  // namespace

CheckinDecision CheckinAttributes::decide(std::string_view path) const {
  Rules& r = *rules_;
  std::call_once(r.started, [&r] { r.start(); });
  const size_t slash = path.rfind('/');
  const std::string_view rel = slash == std::string_view::npos ? "" : path.substr(0, slash);
  Rules::PerThread& t = r.per_thread.local();
  if (!t.folder || t.rel != rel) {
    t.folder = r.folder(rel);
    t.rel = std::string(rel);
  }
  const Rules::Folder& folder = *t.folder;
  CheckinDecision decision;
  if (!folder.any_patterns && !r.outside_patterns) return decision;

  t.filled.size_for(r.id_count());
  t.filled.clear();
  const size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  size_t known = 0;
  bool done = false;
  for (size_t i = 0; i < r.info_frames && !done; ++i)
    done = r.match_frame(t, *r.outside[i], path, name_at, known);
  for (const Rules::Folder* f = &folder; f != nullptr && !done; f = f->parent.get())
    if (f->frame) done = r.match_frame(t, *f->frame, path, name_at, known);
  for (size_t i = r.info_frames; i < r.outside.size() && !done; ++i)
    done = r.match_frame(t, *r.outside[i], path, name_at, known);

  const auto value_of = [&](uint32_t id) -> const Rules::Value* {
    return t.filled.test(id) ? &t.known[id] : nullptr;
  };
  const auto eol_of = [&](uint32_t id) {
    const Rules::Value* v = value_of(id);
    return v == nullptr ? EndOfLine::Undefined : end_of_line_of(v->state, v->value);
  };
  EndOfLine eol = eol_of(kText);
  if (eol == EndOfLine::Undefined) eol = eol_of(kCrlf);
  const Rules::Value* eol_attribute = value_of(kEol);
  if (eol != EndOfLine::Binary && eol != EndOfLine::Auto && eol_attribute != nullptr &&
      eol_attribute->state == State::Value &&
      (eol_attribute->value == "lf" || eol_attribute->value == "crlf"))
    eol = EndOfLine::Text;
  decision.end_of_line = eol;
  const Rules::Value* ident = value_of(kIdent);
  decision.ident = ident != nullptr && ident->state == State::Set;
  if (const Rules::Value* encoding = value_of(kEncoding)) {
    if (encoding->state == State::Set) decision.encoding_invalid = true;
    if (encoding->state == State::Value) decision.encoding = encoding->value;
  }
  return decision;
}

}  // namespace rg::git
