// A small command-line parser: one command model feeds the parse, the short and long help, the
// usage errors and the completion-script writers.
//
// Tokenising: `--long value`, `--long=value`, `-x value`, `-xvalue` (also `-x=value`), clustered
// short flags (`-zE`), `--` ends the options. A word of two or more characters that starts with
// "-" is never a value; a lone "-" is an ordinary word. No abbreviations, no case folding, no
// splitting of values at commas. A list option takes the following words that are not options,
// up to its per-occurrence maximum; a value attached with "=" or to a short name is one
// occurrence of one value.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

#include "util/fault.h"

namespace rg::args {

// A typed option identifier: the definition and the take use the same key, so the value type
// stored for an option is the one its reader asks for.
template <class T>
struct Key {
  std::string_view id;
};

// Why a value parser refused an argument text.
struct Rejection {
  enum class Kind : uint8_t {
    NotPossible,  // not one of the parser's possible values
    Invalid,      // refused with `reason`
    InvalidUtf8,  // the text is not valid UTF-8
    Empty,        // the empty text where a value is required
  };
  Kind kind = Kind::Invalid;
  std::string reason;  // Invalid only
};

template <class T>
using ParsedValue = std::variant<T, Rejection>;

// Turns one argument text (raw bytes) into a value of type T.
template <class T>
struct ValueParser {
  std::function<ParsedValue<T>(std::string_view text)> parse;
  std::vector<std::string> possible_values;  // in list order; empty for free-form values
};

enum class Arity : uint8_t { Flag, One, List };
enum class Hint : uint8_t { None, FilePath, DirPath, CommandString };

// What an argument looks like to the user; the value parser is added with the key.
struct ArgInfo {
  std::string long_name;  // without "--"; empty: none
  char short_name = 0;    // 0: none
  std::string value_name;
  Arity arity = Arity::Flag;
  size_t max_values = SIZE_MAX;  // per occurrence (lists)
  std::string help;
  std::string long_help;  // empty: `help` serves in both helps
  bool hide_possible_values = false;
  Hint hint = Hint::None;
};

// One argument of the model, type-erased.
struct Arg {
  std::string id;
  ArgInfo info;
  std::string heading;  // empty: the positional section, or "Options:" for options
  bool positional = false;
  const std::type_info* type = nullptr;
  std::function<std::variant<std::any, Rejection>(std::string_view)> parse;
  std::vector<std::string> possible_values;

  // "--output <FORMAT>", "-t <X>..." or "[INPUT]", as errors quote the argument.
  std::string display() const;
};

inline constexpr std::string_view kHelpId = "help";
inline constexpr std::string_view kVersionId = "version";

class Command {
 public:
  Command(std::string name, std::string version, std::string about);

  // Options get the current heading and the next display position.
  void set_heading(std::string heading) { heading_ = std::move(heading); }

  template <class T>
  void add_option(Key<T> key, ArgInfo info, ValueParser<T> parser) {
    add(make_arg(key, std::move(info), std::move(parser)), false);
  }
  void add_flag(Key<bool> key, ArgInfo info);
  // A positional argument: optional, one value; the take gives `fallback` when it was not given.
  template <class T>
  void add_positional(Key<T> key, ArgInfo info, ValueParser<T> parser, T fallback) {
    Arg arg = make_arg(key, std::move(info), std::move(parser));
    arg.info.arity = Arity::One;
    add(std::move(arg), true);
    positional_defaults_.emplace(std::string(key.id), std::any(std::move(fallback)));
  }

  // Adds -h/--help and -V/--version in front of the options; the command is then complete.
  void finish();

  const std::string& name() const { return name_; }
  const std::string& version() const { return version_; }
  const std::string& about() const { return about_; }
  const std::vector<Arg>& positionals() const { return positionals_; }
  const std::vector<Arg>& options() const { return options_; }  // display order
  const std::map<std::string, std::any>& positional_defaults() const {
    return positional_defaults_;
  }

 private:
  template <class T>
  static Arg make_arg(Key<T> key, ArgInfo info, ValueParser<T> parser) {
    Arg arg;
    arg.id = std::string(key.id);
    arg.info = std::move(info);
    arg.type = &typeid(T);
    arg.possible_values = std::move(parser.possible_values);
    arg.parse =
        [p = std::move(parser.parse)](std::string_view text) -> std::variant<std::any, Rejection> {
      ParsedValue<T> value = p(text);
      if (auto* rejection = std::get_if<Rejection>(&value)) return *rejection;
      return std::any(std::move(std::get<T>(value)));
    };
    return arg;
  }
  void add(Arg arg, bool positional);

  std::string name_, version_, about_;
  std::string heading_;
  std::vector<Arg> positionals_;
  std::vector<Arg> options_;
  std::map<std::string, std::any> positional_defaults_;
  bool finished_ = false;
};

[[noreturn]] void type_mismatch(std::string_view id, const std::type_info& wanted,
                                const std::type_info& stored);

// The values of a successful parse, per option id, occurrence by occurrence. Each take removes
// the entry it reads.
class Matches {
 public:
  struct Entry {
    const std::type_info* type = nullptr;
    std::vector<std::vector<std::any>> occurrences;
  };

  template <class T>
  std::optional<T> take_one(Key<T> key) {
    auto values = take_all(key);
    if (!values || values->empty()) return std::nullopt;
    return std::move(values->front());
  }
  // Absent when the option was not given; all values in command-line order otherwise.
  template <class T>
  std::optional<std::vector<T>> take_all(Key<T> key) {
    auto found = entries_.find(key.id);
    if (found == entries_.end()) return std::nullopt;
    Entry entry = std::move(found->second);
    entries_.erase(found);
    if (*entry.type != typeid(T)) type_mismatch(key.id, typeid(T), *entry.type);
    std::vector<T> values;
    for (auto& occurrence : entry.occurrences) {
      for (auto& value : occurrence) {
        T* typed = std::any_cast<T>(&value);
        if (typed == nullptr) fault("argument parser stored a value of the wrong type");
        values.push_back(std::move(*typed));
      }
    }
    return values;
  }
  // A flag: true when it was given.
  bool take_flag(Key<bool> key) { return take_one(key).value_or(false); }

  std::map<std::string, Entry, std::less<>>& entries() { return entries_; }

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

// Text in the parser's styles: one role per span, drawn with ANSI escapes on a terminal only.
enum class Style : uint8_t {
  Plain,
  Heading,
  ErrorLabel,
  UsageLabel,
  Literal,
  Placeholder,
  Tip,
  Rejected
};

class StyledText {
 public:
  StyledText& add(Style style, std::string_view text);
  StyledText& plain(std::string_view text) { return add(Style::Plain, text); }
  std::string render(bool styled) const;

 private:
  std::vector<std::pair<Style, std::string>> spans_;
};

struct HelpRequest {
  bool long_form = false;
};
struct VersionRequest {};
struct UsageError {
  StyledText message;  // the whole text, final newline included
};

using ParseResult = std::variant<Matches, HelpRequest, VersionRequest, UsageError>;

// Parses `args` (the words after the program name) against a finished command.
ParseResult parse(const Command& command, const std::vector<std::string>& args);

// The short (`-h`) or long (`--help`) help; `program` is shown in the usage line.
StyledText help_text(const Command& command, std::string_view program, bool long_form);
std::string version_text(const Command& command);

}  // namespace rg::args
