/*
 * Turns the words of a command line into matches, a help or version request, or a usage error, and
 * builds the help screen and the messages. A Command collects the arguments, and finish() then
 * adds --help and --version, so it has to run before parse() for these to be recognised. parse()
 * gives each run its own Parser, which reads the words from left to right and stops at the first
 * error or request. Help and errors are built as StyledText, whose escapes are chosen only in
 * render(), so one text serves both coloured and plain output.
 */
#include "cli/arg_parser.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "util/ascii.h"
#include "util/utf8.h"

namespace rg::args {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

std::string_view escape_of(Style style) {
  // Basic (not bright) colours, no background; bold only on the error label.
  switch (style) {
    case Style::Plain: return "";
    case Style::Heading: return "\x1b[33m";
    case Style::ErrorLabel: return "\x1b[1;31m";
    case Style::UsageLabel:
    case Style::Literal:
    case Style::Placeholder:
    case Style::Tip: return "\x1b[32m";
    case Style::Rejected: return "\x1b[33m";
  }
  return "";
}

// Each text names the other form: finish() stores the short one as `help` and the long one as
// `long_help`, so either screen tells how to reach its counterpart.
std::string_view help_flag_help(bool long_form) {
  return long_form ? "Print help (see a summary with '-h')" : "Print help (see more with '--help')";
}

// Edits between two words, a swap of neighbours counting as one (the commonest typing slip).
size_t edit_distance(std::string_view a, std::string_view b) {
  // d[i][j] is the number of edits between the first i bytes of `a` and the first j bytes of `b`.
  // The extra row and column stand for the empty prefix, which costs one edit per byte of the
  // other word.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // For "ab" and "ba" the plain rule gives 2 edits; here d[0][0] + 1 makes it 1. The bounds on
      // i and j keep both the letter indexes and the step back by two inside the table.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The candidate closest to `text` when it is near enough to be what the user meant: case
// differences count as nothing, and the edits must be few compared to the words' length.
std::optional<std::string> closest(std::string_view text,
                                   const std::vector<std::string>& candidates) {
  const std::string lower = ascii_lower(text);
  std::optional<std::string> best;
  size_t best_distance = SIZE_MAX;
  for (const std::string& candidate : candidates) {
    const size_t distance = edit_distance(lower, ascii_lower(candidate));
    const size_t shorter = std::min(lower.size(), candidate.size());
    // A third of the shorter word may differ, and at least one edit is allowed: "jsno" against
    // "json" has distance 1 and limit max(1, 4 / 3) = 1, so it is near. The test against `shorter`
    // keeps a one-letter word from matching any other letter.
    const bool near =
        distance == 0 || (distance < shorter && distance <= std::max<size_t>(1, shorter / 3));
    // The strict comparison keeps the earlier candidate when two are equally close.
    if (near && distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

std::string joined(const std::vector<std::string>& values, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += separator;
    text += values[i];
  }
  return text;
}

// Styled counterpart of Arg::display(): both must spell an argument the same way, since errors use
// this one and the usage line uses the other.
StyledText& add_display(StyledText& text, const Arg& arg) {
  // Option names are literals, value names placeholders.
  if (arg.positional) return text.add(Style::Placeholder, arg.display());
  if (!arg.info.long_name.empty()) {
    text.add(Style::Literal, "--" + arg.info.long_name);
  } else {
    // The braces build a string of two characters; with parentheses '-' would be taken as a repeat
    // count.
    text.add(Style::Literal, std::string{'-', arg.info.short_name});
  }
  if (arg.info.arity != Arity::Flag) {
    text.add(Style::Placeholder, " <" + arg.info.value_name + ">");
    if (arg.info.arity == Arity::List) text.add(Style::Placeholder, "...");
  }
  return text;
}

// Assembles one usage error through chained calls. The message is written as the calls come, while
// the tip is only remembered, so its place in the text does not depend on when tip() is called.
class ErrorBuilder {
 public:
  ErrorBuilder() { text_.add(Style::ErrorLabel, "error:").plain(" "); }
  StyledText& text() { return text_; }
  ErrorBuilder& quoted(Style style, std::string_view value) {
    text_.plain("'").add(style, value).plain("'");
    return *this;
  }
  ErrorBuilder& arg(const Arg& arg) {
    text_.plain("'");
    add_display(text_, arg);
    text_.plain("'");
    return *this;
  }
  ErrorBuilder& plain(std::string_view value) {
    text_.plain(value);
    return *this;
  }
  ErrorBuilder& possible_values(const Arg& arg) {
    // Every possible value, even for options whose help hides them.
    if (!arg.possible_values.empty()) {
      text_.plain("\n  [possible values: " + joined(arg.possible_values, ", ") + "]");
    }
    return *this;
  }
  // The lead and suggestion are copied, because callers pass temporary strings that are gone
  // before finish() runs.
  ErrorBuilder& tip(std::string_view lead, std::string_view suggestion) {
    tip_lead_ = lead;
    tip_value_ = suggestion;
    has_tip_ = true;
    return *this;
  }
  // Must be the last call on the builder, since it moves the text out. The order is fixed: the
  // message, a blank line and the tip if there is one, then the pointer to --help.
  UsageError finish() {
    text_.plain("\n");
    if (has_tip_) {
      text_.plain("\n  ").add(Style::Tip, "tip:").plain(" " + tip_lead_ + " '");
      text_.add(Style::Tip, tip_value_).plain("'\n");
    }
    text_.plain("\nFor more information, try '").add(Style::Literal, "--help").plain("'.\n");
    return UsageError{std::move(text_)};
  }

 private:
  StyledText text_;
  bool has_tip_ = false;
  std::string tip_lead_, tip_value_;
};

using End = std::variant<HelpRequest, VersionRequest, UsageError>;

// State of a single run over the words. It keeps a reference to the command and pointers to its
// arguments, so the command must stay unchanged meanwhile.
class Parser {
 public:
  explicit Parser(const Command& command) : command_(command) {}

  ParseResult run(const std::vector<std::string>& args) {
    // The first end wins and later words are not looked at: "--help --bogus" asks for help,
    // "--bogus --help" is an error if --bogus is unknown.
    if (auto end = walk(args)) {
      return std::visit([](auto&& e) -> ParseResult { return std::move(e); }, std::move(*end));
    }
    // Defaults come after the walk, so that a word the user gave takes precedence. A default is
    // stored as one occurrence with one value, just like a given word.
    for (const auto& [id, fallback] : command_.positional_defaults()) {
      auto& entries = matches_.entries();
      if (entries.find(id) != entries.end()) continue;
      Matches::Entry entry;
      entry.type = &fallback.type();
      entry.occurrences.push_back({fallback});
      entries.emplace(id, std::move(entry));
    }
    // The matches are moved out, so run() is good for one call per parser.
    return std::move(matches_);
  }

 private:
  // The option still accepting separate words as values, and how many it has taken. With `taken`
  // at 0 it still lacks its required value; above 0 it is a list that may take more.
  struct Pending {
    const Arg* arg = nullptr;
    size_t taken = 0;
  };

  // Sorts each word by what came before it: after "--" everything is positional, a word starting
  // with '-' is an option, and other words go to the pending option before they count as
  // positionals. A lone "-" is too short for an option and is treated as a value or positional.
  std::optional<End> walk(const std::vector<std::string>& args) {
    bool options_ended = false;
    for (const std::string& word : args) {
      if (options_ended) {
        if (auto end = positional(word)) return end;
        continue;
      }
      // Ends a list option early as well: words after it go to the positionals even if the list
      // has room left. An option still without a value fails here, as "--" is not accepted as its
      // value.
      if (word == "--") {
        if (auto end = close_pending()) return end;
        options_ended = true;
        continue;
      }
      if (word.size() >= 2 && word[0] == '-') {
        // An option waiting for its first value does not accept a word starting with '-', even a
        // negative number: "--limit -5" fails, while "--limit=-5" hands "-5" to the option's
        // parser.
        if (pending_ && pending_->taken == 0) {
          // An unknown word is reported as such, since the user may have meant it as the value.
          if (!is_known_option(word)) return unknown_before_value(word, *pending_->arg);
          return missing_value(*pending_->arg);
        }
        // A list that has at least one value is complete once another option starts.
        pending_.reset();
        if (auto end = option(word)) return end;
        continue;
      }
      if (pending_) {
        if (auto end = add_value(*pending_->arg, word)) return end;
        // A list keeps taking words up to its maximum. With max_values 2, "-d a b c" gives a and b
        // to the list and leaves c to the positionals.
        const size_t limit =
            pending_->arg->info.arity == Arity::List ? pending_->arg->info.max_values : 1;
        if (++pending_->taken >= limit) pending_.reset();
        continue;
      }
      if (auto end = positional(word)) return end;
    }
    return close_pending();
  }

  // Called where no more values can follow, at "--" and after the last word. Returns an error only
  // when the pending option has received nothing.
  std::optional<End> close_pending() {
    if (pending_ && pending_->taken == 0) return missing_value(*pending_->arg);
    pending_.reset();
    return std::nullopt;
  }

  const Arg* find_long(std::string_view name) const {
    for (const Arg& arg : command_.options()) {
      // The test for an empty name matters for words like "--=x", whose name part is empty and
      // would otherwise match an option that has only a short name.
      if (!arg.info.long_name.empty() && arg.info.long_name == name) return &arg;
    }
    return nullptr;
  }
  const Arg* find_short(char name) const {
    for (const Arg& arg : command_.options()) {
      if (arg.info.short_name != 0 && arg.info.short_name == name) return &arg;
    }
    return nullptr;
  }
  // Looks only at the name, not at an attached value: "--name=x" is judged by "name" and a short
  // cluster by its first letter. Relies on walk() passing words of at least two characters.
  bool is_known_option(std::string_view word) const {
    if (word.starts_with("--")) {
      std::string_view name = word.substr(2);
      name = name.substr(0, name.find('='));
      return find_long(name) != nullptr;
    }
    return find_short(word[1]) != nullptr;
  }

  // Handles one option word, either a long option or a cluster of short ones. In a cluster flags
  // are taken one by one until an option with a value claims the rest: "-qt5" is flag q, then t
  // with "5".
  std::optional<End> option(std::string_view word) {
    if (word.starts_with("--")) {
      std::string_view name = word.substr(2);
      std::optional<std::string_view> attached;
      // Only the first '=' separates, so "--name=a=b" carries "a=b". "--name=" carries an empty
      // value, which is different from no value: nothing becomes pending, and the argument's
      // parser judges the empty text.
      if (const size_t equals = name.find('='); equals != std::string_view::npos) {
        attached = name.substr(equals + 1);
        name = name.substr(0, equals);
      }
      const Arg* arg = find_long(name);
      if (arg == nullptr) return unknown_long(word, name);
      return given(*arg, attached, true);
    }
    for (size_t i = 1; i < word.size(); ++i) {
      const Arg* arg = find_short(word[i]);
      // For "-qx" with a known flag q and an unknown x, the message shows "-x" rather than the
      // whole word.
      if (arg == nullptr) {
        // The first name of the word stands for the whole word ("-1", "-foo").
        const std::string shown = i == 1 ? utf8_lossy(word) : "-" + lossy_char(word, i);
        return ErrorBuilder()
            .plain("unexpected argument ")
            .quoted(Style::Rejected, shown)
            .plain(" found")
            .finish();
      }
      if (arg->info.arity == Arity::Flag) {
        // Without this check '=' would be looked up as the next short name, and "-q=1" would be
        // reported as an unknown "-=" instead of a value the flag does not take.
        if (i + 1 < word.size() && word[i + 1] == '=') {
          return unexpected_flag_value(*arg, word.substr(i + 2));
        }
        if (auto end = given(*arg, std::nullopt, false)) return end;
        continue;
      }
      std::string_view rest = word.substr(i + 1);
      // Just one '=' is dropped, so "-t==5" carries "=5".
      if (rest.starts_with("=")) rest.remove_prefix(1);
      // "-t" alone waits for separate words; "-t5" and "-t=5" carry their value.
      if (i + 1 == word.size()) return given(*arg, std::nullopt, false);
      return given(*arg, rest, false);
    }
    return std::nullopt;
  }

  // Returns the whole character at byte i, so that a multi-byte one is not cut apart in the
  // message. A sequence length of 0 is shown as a single byte.
  static std::string lossy_char(std::string_view word, size_t i) {
    const size_t length = utf8_sequence_length(word, i);
    return utf8_lossy(word.substr(i, length == 0 ? 1 : length));
  }

  // One occurrence of `arg`, with its attached value when it had one.
  std::optional<End> given(const Arg& arg, std::optional<std::string_view> attached, bool by_long) {
    // Answered before anything is stored, so these two never appear in the matches and need no
    // parse function. by_long tells "--help" from "-h".
    if (arg.id == kHelpId || arg.id == kVersionId) {
      if (attached) return unexpected_flag_value(arg, *attached);
      if (arg.id == kHelpId) return HelpRequest{by_long};
      return VersionRequest{};
    }
    auto& entries = matches_.entries();
    auto found = entries.find(arg.id);
    // Only lists may be repeated. Each further use adds an occurrence to the same entry, which
    // keeps the values of separate uses apart.
    if (found != entries.end() && arg.info.arity != Arity::List) {
      return ErrorBuilder()
          .plain("the argument ")
          .arg(arg)
          .plain(" cannot be used multiple times")
          .finish();
    }
    if (found == entries.end()) {
      Matches::Entry entry;
      entry.type = arg.type;
      found = entries.emplace(arg.id, std::move(entry)).first;
    }
    // The occurrence is opened before its value is known, because add_value() appends to the last
    // one.
    found->second.occurrences.emplace_back();
    if (arg.info.arity == Arity::Flag) {
      if (attached) return unexpected_flag_value(arg, *attached);
      found->second.occurrences.back().push_back(std::any(true));
      return std::nullopt;
    }
    // An attached value closes the occurrence at once, even for a list: in "--list=a b" the word b
    // is not taken by the list.
    if (attached) return add_value(arg, *attached);
    pending_ = Pending{&arg, 0};
    return std::nullopt;
  }

  // Parses one value and appends it to the argument's latest occurrence. The entry and the
  // occurrence must exist already; given() and positional() create them first.
  std::optional<End> add_value(const Arg& arg, std::string_view text) {
    auto parsed = arg.parse(text);
    if (auto* rejection = std::get_if<Rejection>(&parsed)) return rejected(arg, text, *rejection);
    matches_.entries().at(arg.id).occurrences.back().push_back(
        std::move(std::get<std::any>(parsed)));
    return std::nullopt;
  }

  // Each positional takes exactly one word, in the order of declaration. Once all are filled, the
  // next word is reported as unexpected.
  std::optional<End> positional(std::string_view word) {
    const auto& positionals = command_.positionals();
    if (positional_index_ >= positionals.size()) {
      return ErrorBuilder()
          .plain("unexpected argument ")
          .quoted(Style::Rejected, utf8_lossy(word))
          .plain(" found")
          .finish();
    }
    const Arg& arg = positionals[positional_index_++];
    // No entry can exist under this id yet: ids are unique within a command and the index never
    // goes back.
    Matches::Entry entry;
    entry.type = arg.type;
    entry.occurrences.emplace_back();
    matches_.entries().emplace(arg.id, std::move(entry));
    return add_value(arg, word);
  }

  // Turns the reason an argument's parser gave into a message. An empty value reads the same as a
  // missing one, and only a value outside the fixed choices gets the list of choices and a
  // possible tip.
  UsageError rejected(const Arg& arg, std::string_view text, const Rejection& rejection) {
    switch (rejection.kind) {
      case Rejection::Kind::Empty: return missing_value(arg);
      case Rejection::Kind::InvalidUtf8:
        return ErrorBuilder()
            .plain("invalid UTF-8 was detected in the value of ")
            .arg(arg)
            .finish();
      case Rejection::Kind::Invalid:
        return ErrorBuilder()
            .plain("invalid value ")
            .quoted(Style::Rejected, utf8_lossy(text))
            .plain(" for ")
            .arg(arg)
            .plain(": " + rejection.reason)
            .finish();
      case Rejection::Kind::NotPossible: {
        const std::string shown = utf8_lossy(text);
        ErrorBuilder error;
        error.plain("invalid value ")
            .quoted(Style::Rejected, shown)
            .plain(" for ")
            .arg(arg)
            .possible_values(arg);
        if (auto suggestion = closest(shown, arg.possible_values))
          error.tip("a similar value exists:", *suggestion);
        return error.finish();
      }
    }
    fault("argument parser: unknown rejection kind");
  }

  UsageError missing_value(const Arg& arg) {
    return ErrorBuilder()
        .plain("a value is required for ")
        .arg(arg)
        .plain(" but none was supplied")
        .possible_values(arg)
        .finish();
  }

  UsageError unexpected_flag_value(const Arg& arg, std::string_view value) {
    return ErrorBuilder()
        .plain("unexpected value ")
        .quoted(Style::Rejected, utf8_lossy(value))
        .plain(" for ")
        .arg(arg)
        .plain(" found; no more were expected")
        .finish();
  }

  // Quotes the word as typed, with any "=value", but searches with the bare name so that the value
  // does not add to the distance: "--colour=x" is compared as "colour", one edit from "color".
  UsageError unknown_long(std::string_view word, std::string_view name) {
    ErrorBuilder error;
    error.plain("unexpected argument ").quoted(Style::Rejected, utf8_lossy(word)).plain(" found");
    std::vector<std::string> names;
    for (const Arg& arg : command_.options()) {
      if (!arg.info.long_name.empty()) names.push_back(arg.info.long_name);
    }
    if (auto suggestion = closest(utf8_lossy(name), names))
      error.tip("a similar argument exists:", "--" + *suggestion);
    return error.finish();
  }

  // For an unknown word that follows an option still lacking its value. The tip shows the
  // "--name=word" form, which skips the check for a leading '-'; an option with no long name gets
  // no tip.
  UsageError unknown_before_value(std::string_view word, const Arg& waiting) {
    ErrorBuilder error;
    error.plain("unexpected argument ").quoted(Style::Rejected, utf8_lossy(word)).plain(" found");
    if (!waiting.info.long_name.empty()) {
      error.tip(fmt::format("to pass '{}' as a value, use", utf8_lossy(word)),
                fmt::format("--{}={}", waiting.info.long_name, utf8_lossy(word)));
    }
    return error.finish();
  }

  const Command& command_;
  Matches matches_;
  std::optional<Pending> pending_;
  size_t positional_index_ = 0;
};

constexpr std::string_view kLongIndent = "          ";

// The names column of an entry: "-d, --disabled-fields <FIELD>..." or "    --no-title".
StyledText& add_names(StyledText& text, const Arg& arg) {
  if (arg.positional) return text.add(Style::Placeholder, arg.display());
  if (arg.info.short_name != 0) {
    text.add(Style::Literal, std::string{'-', arg.info.short_name});
    if (!arg.info.long_name.empty()) text.plain(", ");
  } else {
    // Four spaces, as wide as "-d, ", keep the long names in one column whether or not there is a
    // short one.
    text.plain("    ");
  }
  if (!arg.info.long_name.empty()) text.add(Style::Literal, "--" + arg.info.long_name);
  if (arg.info.arity != Arity::Flag) {
    text.add(Style::Placeholder, " <" + arg.info.value_name + ">");
    if (arg.info.arity == Arity::List) text.add(Style::Placeholder, "...");
  }
  return text;
}

// Measured on the unstyled rendering, since escapes would add bytes that take no room on the
// screen. It goes through add_names() so that width and output cannot drift apart.
size_t names_width(const Arg& arg) {
  StyledText names;
  return add_names(names, arg).render(false).size();
}

// Writes an entry on one line, names and then description. `width` must be at least this entry's
// own names_width(), or the unsigned subtraction below wraps; help_text() passes the maximum over
// all entries.
void add_short_entry(StyledText& out, const Arg& arg, size_t width) {
  out.plain("  ");
  add_names(out, arg);
  std::string description = arg.info.help;
  if (!arg.info.hide_possible_values && !arg.possible_values.empty()) {
    if (!description.empty()) description += ' ';
    description += "[possible values: " + joined(arg.possible_values, ", ") + "]";
  }
  if (!description.empty()) {
    // Pads to the common column plus a gap of two: with width 20 and names of 12 bytes, 10 spaces
    // follow. An entry without a description gets no padding, hence no trailing spaces.
    out.plain(std::string(width - names_width(arg) + 2, ' '));
    out.plain(description);
  }
  out.plain("\n");
}

// Writes the names on their own line and the help indented below, falling back to the short help
// when there is no long one.
void add_long_entry(StyledText& out, const Arg& arg) {
  out.plain("  ");
  add_names(out, arg);
  out.plain("\n");
  const std::string& text = arg.info.long_help.empty() ? arg.info.help : arg.info.long_help;
  size_t start = 0;
  // Splits the text at newlines and leaves blank lines without indentation. `<=` keeps the empty
  // last line of a text ending in a newline, and the test for an empty text stops the loop from
  // printing a blank line for it.
  while (start <= text.size() && !text.empty()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    if (!line.empty()) {
      out.plain(kLongIndent);
      out.plain(line);
    }
    out.plain("\n");
    start = end + 1;
  }
  if (!arg.info.hide_possible_values && !arg.possible_values.empty()) {
    out.plain("\n");
    out.plain(kLongIndent);
    out.plain("[possible values: " + joined(arg.possible_values, ", ") + "]\n");
  }
}

}  // namespace

// A positional is shown as "[NAME]". An option is shown by its long name if it has one, followed
// by its value and by "..." for a list.
std::string Arg::display() const {
  if (positional) return "[" + info.value_name + "]";
  std::string text =
      info.long_name.empty() ? std::string{'-', info.short_name} : "--" + info.long_name;
  if (info.arity != Arity::Flag) text += " <" + info.value_name + ">";
  if (info.arity == Arity::List) text += "...";
  return text;
}

Command::Command(std::string name, std::string version, std::string about)
    : name_(std::move(name)), version_(std::move(version)), about_(std::move(about)) {}

// Whatever arity the caller put in `info` is overridden. The parse function ignores its text
// because the flag's presence is the value.
void Command::add_flag(Key<bool> key, ArgInfo info) {
  info.arity = Arity::Flag;
  Arg arg;
  arg.id = std::string(key.id);
  arg.info = std::move(info);
  arg.type = &typeid(bool);
  arg.parse = [](std::string_view) -> std::variant<std::any, Rejection> { return std::any(true); };
  add(std::move(arg), false);
}

// Registers an argument. Ids must be unique across options and positionals together, because the
// matches are keyed by id alone.
void Command::add(Arg arg, bool positional) {
  if (finished_) fault("argument parser: argument added to a finished command");
  for (const auto* list : {&options_, &positionals_}) {
    for (const Arg& other : *list) {
      if (other.id == arg.id) fault("argument parser: duplicate id " + arg.id);
    }
  }
  arg.positional = positional;
  if (positional) {
    positionals_.push_back(std::move(arg));
  } else {
    // An option takes the heading in force when it is added, so the order of the calls decides its
    // section on the help screen.
    arg.heading = heading_;
    options_.push_back(std::move(arg));
  }
}

// Closes the command: later calls of add() fault, and a second finish() changes nothing, so the
// built-in options are inserted once.
void Command::finish() {
  if (finished_) return;
  Arg help;
  help.id = std::string(kHelpId);
  help.info.long_name = "help";
  help.info.short_name = 'h';
  help.info.help = std::string(help_flag_help(false));
  help.info.long_help = std::string(help_flag_help(true));
  help.type = &typeid(bool);
  Arg version;
  version.id = std::string(kVersionId);
  version.info.long_name = "version";
  version.info.short_name = 'V';
  version.info.help = "Print version";
  version.type = &typeid(bool);
  // Placed in front and without a heading, the two come first in the "Options" section. Direct
  // insertion bypasses the id check and the current heading in add().
  options_.insert(options_.begin(), {std::move(help), std::move(version)});
  finished_ = true;
}

namespace {

// Readable name of a type, such as "bool" for the mangled "b". The demangler returns memory from
// malloc, hence std::free as the deleter; if it fails, the mangled name is used.
std::string type_name(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

void type_mismatch(std::string_view id, const std::type_info& wanted,
                   const std::type_info& stored) {
  fault(fmt::format(
      "Mismatch between definition and access of `{}`. Could not downcast to {}, need to "
      "downcast to {}",
      id, type_name(wanted), type_name(stored)));
}

// Keeps two rules for the spans: none is empty, and no two neighbours have the same style.
StyledText& StyledText::add(Style style, std::string_view text) {
  if (text.empty()) return *this;
  if (!spans_.empty() && spans_.back().first == style) {
    spans_.back().second.append(text);
  } else {
    spans_.emplace_back(style, std::string(text));
  }
  return *this;
}

// Writes an escape only where it changes. The literal "--name" followed by the placeholder " <X>"
// has two spans but one colour, so the pair gets one escape and one reset.
std::string StyledText::render(bool styled) const {
  std::string out;
  std::string_view open;  // the escape in effect; neighbours that share one share it
  for (const auto& [style, text] : spans_) {
    const std::string_view escape = styled ? escape_of(style) : std::string_view();
    if (escape != open) {
      // The reset comes before the new escape, so that bold from the error label does not carry
      // over into the next style.
      if (!open.empty()) out += kReset;
      out += escape;
      open = escape;
    }
    out += text;
  }
  // Closes the last colour, so that whatever is printed afterwards is unaffected.
  if (!open.empty()) out += kReset;
  return out;
}

ParseResult parse(const Command& command, const std::vector<std::string>& args) {
  Parser parser(command);
  return parser.run(args);
}

// Builds the usage line and then the sections: positionals, options without a heading, and one
// section per heading in order of first appearance. Both forms share this layout and differ only
// in how an entry is written.
StyledText help_text(const Command& command, std::string_view program, bool long_form) {
  StyledText out;
  out.plain(command.about()).plain("\n\n");
  out.add(Style::UsageLabel, "Usage:").plain(" ").add(Style::Literal, program);
  if (!command.options().empty()) out.add(Style::Placeholder, " [OPTIONS]");
  for (const Arg& arg : command.positionals()) out.add(Style::Placeholder, " " + arg.display());
  out.plain("\n");

  struct Section {
    std::string title;
    std::vector<const Arg*> args;
  };
  std::vector<Section> sections;
  if (!command.positionals().empty()) {
    Section arguments{"Arguments", {}};
    for (const Arg& arg : command.positionals()) arguments.args.push_back(&arg);
    sections.push_back(std::move(arguments));
  }
  sections.push_back({"Options", {}});
  // Index of the first section made from a heading, 1 without positionals and 2 with them;
  // "Options" sits just before it. The search below starts here, so a heading never joins the
  // built-in sections, even with an equal title.
  const size_t first_heading = sections.size();
  for (const Arg& arg : command.options()) {
    if (arg.heading.empty()) {
      sections[first_heading - 1].args.push_back(&arg);
      continue;
    }
    auto section = std::find_if(sections.begin() + first_heading, sections.end(),
                                [&](const Section& s) { return s.title == arg.heading; });
    if (section == sections.end()) {
      sections.push_back({arg.heading, {}});
      // push_back may have moved the sections, so the iterator is taken anew.
      section = sections.end() - 1;
    }
    section->args.push_back(&arg);
  }

  // One names column for the whole screen, so every section reads as part of one table.
  size_t width = 0;
  for (const Section& section : sections) {
    for (const Arg* arg : section.args) width = std::max(width, names_width(*arg));
  }
  for (const Section& section : sections) {
    if (section.args.empty()) continue;
    out.plain("\n").add(Style::Heading, section.title + ":").plain("\n");
    for (size_t i = 0; i < section.args.size(); ++i) {
      if (long_form) {
        if (i > 0) out.plain("\n");
        add_long_entry(out, *section.args[i]);
      } else {
        add_short_entry(out, *section.args[i], width);
      }
    }
  }
  return out;
}

std::string version_text(const Command& command) {
  return fmt::format("{} {}\n", command.name(), command.version());
}

}  // namespace rg::args
