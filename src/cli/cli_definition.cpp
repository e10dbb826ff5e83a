/*
 * Builds the program's command model and turns a successful parse into a typed Cli record.
 * parse_command_line makes the model with cli_command, passes the words after argv[0] to
 * args::parse, and maps the result to a Cli or to an EarlyExit with its text, stream and status.
 * The constants in namespace key join the two halves: the add_*_args functions register options
 * under them and cli_from_matches takes the values back with the same ones. Texts are checked by
 * the value parsers during the parse, so cli_from_matches has no error to report.
 */
#include "cli/cli_definition.h"

#include <fmt/format.h>

#include <filesystem>
#include <span>
#include <string>

#include "cli/cli.h"
#include "cli/parse_count.h"
#include "model/option_values.h"
#include "util/utf8.h"

#ifndef REPOGLIM_VERSION
#error "REPOGLIM_VERSION must be defined by the build"
#endif

namespace rg {
namespace {

using args::ArgInfo;
using args::Arity;
using args::Hint;
using args::Key;
using args::Rejection;
using args::ValueParser;
using std::filesystem::path;

constexpr std::string_view kAbout = "Command-line Git information tool";
// The project's version, which CMakeLists.txt states once for the program and its crash reports.
constexpr std::string_view kVersion = REPOGLIM_VERSION;

// The one place that ties each option id to the type its values have.
namespace key {
// For a list option the key names the type of one element, not of the vector: `exclude` is a
// Key<std::string>, and take_all builds the std::vector. The ids must differ from each other,
// since Matches files its entries by id and a take removes the entry it reads.
constexpr Key<path> input{"input"};
constexpr Key<InfoFieldKind> disabled_fields{"disabled_fields"};
constexpr Key<bool> no_title{"no_title"};
constexpr Key<uint64_t> number_of_authors{"number_of_authors"};
constexpr Key<uint64_t> number_of_languages{"number_of_languages"};
constexpr Key<uint64_t> number_of_file_churns{"number_of_file_churns"};
constexpr Key<uint64_t> churn_pool_size{"churn_pool_size"};
constexpr Key<uint64_t> activity_months{"activity_months"};
constexpr Key<std::string> exclude{"exclude"};
constexpr Key<UserRegex> ignore_author{"ignore_author"};
constexpr Key<bool> no_merges{"no_merges"};
constexpr Key<bool> email{"email"};
constexpr Key<bool> http_url{"http_url"};
constexpr Key<bool> hide_token{"hide_token"};
constexpr Key<bool> include_hidden{"include_hidden"};
constexpr Key<LanguageKind> language_types{"language_types"};
constexpr Key<uint8_t> text_colors{"text_colors"};
constexpr Key<bool> iso_time{"iso_time"};
constexpr Key<NumberSeparator> number_separator{"number_separator"};
constexpr Key<bool> no_bold{"no_bold"};
constexpr Key<std::string> ascii_input{"ascii_input"};
constexpr Key<uint8_t> ascii_colors{"ascii_colors"};
constexpr Key<Language> ascii_language{"ascii_language"};
constexpr Key<When> true_color{"true_color"};
constexpr Key<path> image{"image"};
constexpr Key<ImageProtocol> image_protocol{"image_protocol"};
constexpr Key<uint64_t> color_resolution{"color_resolution"};
constexpr Key<bool> no_color_palette{"no_color_palette"};
constexpr Key<bool> no_art{"no_art"};
constexpr Key<bool> nerd_fonts{"nerd_fonts"};
constexpr Key<OutputFormat> output{"output"};
// The id is internal and need not match the long name: the user types `--generate`, which
// add_developer_args sets in the ArgInfo.
constexpr Key<Shell> completion{"completion"};
constexpr Key<path> config{"config"};
constexpr Key<bool> languages{"languages"};
constexpr Key<bool> package_managers{"package_managers"};
}  // namespace key

// Any operating-system text but the empty one; neither existence nor form is tested.
ValueParser<path> path_parser() {
  return {[](std::string_view text) -> args::ParsedValue<path> {
            // This refusal is what lets cli.h promise that the input, image and config paths are
            // never empty.
            if (text.empty()) return Rejection{Rejection::Kind::Empty, ""};
            return path(std::string(text));
          },
          {}};
}

// Only the encoding is tested. The empty text passes, so an option read with this parser can be
// present and still hold an empty string.
ValueParser<std::string> text_parser() {
  return {[](std::string_view text) -> args::ParsedValue<std::string> {
            if (!is_valid_utf8(text)) return Rejection{Rejection::Kind::InvalidUtf8, ""};
            return std::string(text);
          },
          {}};
}

// UTF-8 is tested before parse_count so that broken bytes are reported as an encoding error and
// not as a bad number. The message of parse_count becomes the reason shown to the user.
ValueParser<uint64_t> count_parser() {
  return {[](std::string_view text) -> args::ParsedValue<uint64_t> {
            if (!is_valid_utf8(text)) return Rejection{Rejection::Kind::InvalidUtf8, ""};
            auto count = parse_count(text);
            if (!count) return Rejection{Rejection::Kind::Invalid, count.error().message()};
            return *count;
          },
          {}};
}

// A signed decimal integer, so that "-1" is refused for its range rather than its sign.
Result<int64_t> parse_signed(std::string_view text) {
  if (text.empty()) return Error("cannot parse integer from empty string");
  const bool negative = text.front() == '-';
  std::string_view digits = text;
  // One sign of either kind is dropped: "+7" reads as 7, "--7" fails in the loop at its second
  // '-', and a lone "-" leaves no digits and is refused on the next line.
  if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
  if (digits.empty()) return Error("invalid digit found in string");
  // Digits are added for positive text and subtracted for negative text, so "-12" goes 0, -1, -12.
  // Building the magnitude first and negating it at the end would lose INT64_MIN, whose magnitude
  // does not fit in int64_t.
  int64_t value = 0;
  bool overflow = false;
  for (char c : digits) {
    if (c < '0' || c > '9') return Error("invalid digit found in string");
    const int64_t digit = c - '0';
    if (!overflow && (__builtin_mul_overflow(value, int64_t{10}, &value) ||
                      (negative ? __builtin_sub_overflow(value, digit, &value)
                                : __builtin_add_overflow(value, digit, &value)))) {
      // The loop runs on after an overflow only to check the remaining characters, so a very long
      // number that ends in a letter is reported as an invalid digit, not as out of range. The
      // builtins leave a wrapped result in `value`, which is why the arithmetic stops here and the
      // value is not returned once the flag is set.
      overflow = true;
    }
  }
  // The sign picks the message: twenty nines are "too large", and the same digits after '-' are
  // "too small".
  if (overflow) {
    return Error(negative ? "number too small to fit in target type"
                          : "number too large to fit in target type");
  }
  return value;
}

ValueParser<uint8_t> color_number_parser() {
  return {[](std::string_view text) -> args::ParsedValue<uint8_t> {
            if (!is_valid_utf8(text)) return Rejection{Rejection::Kind::InvalidUtf8, ""};
            auto number = parse_signed(text);
            if (!number) return Rejection{Rejection::Kind::Invalid, number.error().message()};
            // The range is tested on the int64_t before narrowing: a cast made first would turn
            // 256 into 0 and let it through. The upper bound is exclusive, and the cast below
            // needs kColorNumberLimit to be at most 256. A negative number gets here only as an
            // attached value such as `--text-colors=-1`, because a separate word "-1" is read as
            // an option.
            if (*number < 0 || *number >= kColorNumberLimit) {
              return Rejection{Rejection::Kind::Invalid,
                               fmt::format("{} is not in 0..{}", *number, kColorNumberLimit)};
            }
            return static_cast<uint8_t>(*number);
          },
          {}};
}

ValueParser<UserRegex> regex_parser() {
  return {[](std::string_view text) -> args::ParsedValue<UserRegex> {
            if (!is_valid_utf8(text)) return Rejection{Rejection::Kind::InvalidUtf8, ""};
            // The pattern is compiled here, once, and the compiled object is the option's value,
            // so a bad pattern ends as a usage error before any other work begins. The value
            // travels in a std::any, which accepts only copy-constructible types, so UserRegex has
            // to stay copyable.
            auto regex = UserRegex::compile(text);
            if (!regex) return Rejection{Rejection::Kind::Invalid, regex.error().message()};
            return std::move(regex).value();
          },
          {}};
}

// Parser for an enum that has a value list in the model. The names offered to the user come from
// value_name and the match from from_value_name<E>, so the two must agree for each value, or the
// help would list a name that the parse refuses.
template <class E>
ValueParser<E> list_parser() {
  std::vector<std::string> names;
  for (E value : values<E>()) names.emplace_back(value_name(value));
  // Invalid UTF-8 matches no name; the error shows the text lossily.
  return {[](std::string_view text) -> args::ParsedValue<E> {
            if (auto value = from_value_name<E>(text)) return *value;
            return Rejection{Rejection::Kind::NotPossible, ""};
          },
          std::move(names)};
}

// One of `choices`, written exactly as the help lists it (no sign, no leading zero).
ValueParser<uint64_t> numeric_choice_parser(std::span<const uint64_t> choices) {
  std::vector<std::string> names;
  for (uint64_t choice : choices) names.push_back(fmt::to_string(choice));
  // The lambda copies the span, not the numbers behind it, so `choices` must refer to storage that
  // outlives the command; the callers pass constants of the model. `names` is copied into the
  // lambda because the parser also returns it as its possible values. Both sequences share one
  // index, and the comparison is on text: for a choice of 16, "16" matches while "+16" and "016"
  // do not.
  return {[choices, names](std::string_view text) -> args::ParsedValue<uint64_t> {
            if (!is_valid_utf8(text)) return Rejection{Rejection::Kind::InvalidUtf8, ""};
            for (size_t i = 0; i < names.size(); ++i) {
              if (names[i] == text) return choices[i];
            }
            return Rejection{Rejection::Kind::NotPossible, ""};
          },
          names};
}

// Joins the names with single spaces, the form in which a list option takes its values on the
// command line. An empty array gives an empty string.
template <class E, size_t N>
std::string value_names(const std::array<E, N>& values) {
  std::string out;
  for (E value : values) {
    if (!out.empty()) out += ' ';
    out += value_name(value);
  }
  return out;
}

// Base of the three builders: one() starts from flag() and list() from one(), each then
// overwriting the arity, so a field set here reaches every option built through them. A short name
// of 0 means none, and an empty long_help makes `help` serve in both helps.
ArgInfo flag(std::string long_name, char short_name, std::string help, std::string long_help = "") {
  ArgInfo info;
  info.long_name = std::move(long_name);
  info.short_name = short_name;
  info.arity = Arity::Flag;
  info.help = std::move(help);
  info.long_help = std::move(long_help);
  return info;
}

ArgInfo one(std::string long_name, char short_name, std::string value_name, std::string help,
            std::string long_help = "", Hint hint = Hint::None) {
  ArgInfo info = flag(std::move(long_name), short_name, std::move(help), std::move(long_help));
  info.arity = Arity::One;
  info.value_name = std::move(value_name);
  info.hint = hint;
  return info;
}

// Leaves max_values at its default, which puts no practical limit on an occurrence; a caller that
// needs a cap sets it on the returned ArgInfo.
ArgInfo list(std::string long_name, char short_name, std::string value_name, std::string help,
             std::string long_help = "") {
  ArgInfo info = one(std::move(long_name), short_name, std::move(value_name), std::move(help),
                     std::move(long_help));
  info.arity = Arity::List;
  return info;
}

// Changes only how the argument is shown. The names stay in the value parser, which goes on
// refusing other texts.
ArgInfo hidden_values(ArgInfo info) {
  info.hide_possible_values = true;
  return info;
}

// The heading must be set before the options are added, because each option takes the heading
// current at that moment. The order of the add calls is also the order in which the options are
// displayed.
void add_info_args(args::Command& command) {
  command.set_heading("INFO");
  command.add_option(
      key::disabled_fields,
      hidden_values(list("disabled-fields", 'd', "FIELD",
                         "Allows you to disable FIELD(s) from appearing in the output")),
      list_parser<InfoFieldKind>());
  command.add_flag(key::no_title, flag("no-title", 0, "Hides the title"));
  // The default appears here only as help text. When the option is missing its field stays absent,
  // so that the later merge can tell "not given" from "given with the default value".
  command.add_option(
      key::number_of_authors,
      one("number-of-authors", 0, "NUM",
          fmt::format("Maximum NUM of authors to be shown [default: {}]", kDefaultNumberOfAuthors)),
      count_parser());
  command.add_option(key::number_of_languages,
                     one("number-of-languages", 0, "NUM",
                         fmt::format("Maximum NUM of languages to be shown [default: {}]",
                                     kDefaultNumberOfLanguages)),
                     count_parser());
  command.add_option(key::number_of_file_churns,
                     one("number-of-file-churns", 0, "NUM",
                         fmt::format("Maximum NUM of file churns to be shown [default: {}]",
                                     kDefaultNumberOfFileChurns)),
                     count_parser());
  command.add_option(
      key::churn_pool_size,
      one("churn-pool-size", 0, "NUM",
          "Minimum NUM of commits from HEAD used to compute the churn summary",
          "Minimum NUM of commits from HEAD used to compute the churn summary\n\nBy default, the "
          "actual value is non-deterministic due to time-based computation and will be shown in "
          "the field label as \"Churn (NUM)\""),
      count_parser());
  command.add_option(key::activity_months,
                     one("activity-months", 0, "NUM",
                         fmt::format("NUM of months shown in the activity field [default: {}]",
                                     kDefaultActivityMonths)),
                     numeric_choice_parser(kActivityMonthChoices));
  // A list option also takes the plain words after it: in `-e target docs`, "docs" is a second
  // pattern and not the INPUT argument. To give both, INPUT goes first, or after `--`, or the
  // pattern is attached as in `--exclude=target`.
  command.add_option(key::exclude,
                     list("exclude", 'e', "EXCLUDE",
                          "Exclude files & directories matching EXCLUDE from language stats and "
                          "lines of code"),
                     text_parser());
  command.add_option(
      key::ignore_author,
      one("ignore-author", 0, "REGEX", "Ignore commits from authors whose name matches REGEX"),
      regex_parser());
  command.add_flag(key::no_merges, flag("no-merges", 0, "Ignores merge commits"));
  command.add_flag(key::email, flag("email", 'E', "Show the email address of each author"));
  command.add_flag(key::http_url, flag("http-url", 0, "Display repository URL as HTTP"));
  command.add_flag(key::hide_token, flag("hide-token", 0, "Hide token in repository URL"));
  command.add_flag(key::include_hidden,
                   flag("include-hidden", 0, "Count hidden files and directories"));
  command.add_option(key::language_types,
                     list("language-types", 'T', "TYPE",
                          fmt::format("Filters output by language type [default: {}]",
                                      value_names(kDefaultLanguageTypes))),
                     list_parser<LanguageKind>());
}

void add_text_formatting_args(args::Command& command) {
  command.set_heading("TEXT FORMATTING");
  ArgInfo text_colors = list("text-colors", 't', "X", "Changes the text colors (X X X...)",
                             "Changes the text colors (X X X...)\n\nGoes in order of title, ~, "
                             "underline, key, separator, and value\n\nFor example:\n\n'--text-"
                             "colors 9 10 11 12 13 14'");
  // The cap counts the values of one occurrence, and a further word is no longer read as a color.
  // It does not bound the final vector, since take_all joins the occurrences: `-t 1 2 -t 3` gives
  // 1, 2, 3.
  text_colors.max_values = kMaxTextColors;
  command.add_option(key::text_colors, std::move(text_colors), color_number_parser());
  command.add_flag(key::iso_time, flag("iso-time", 'z', "Use ISO 8601 formatted timestamps"));
  command.add_option(key::number_separator,
                     one("number-separator", 0, "SEPARATOR",
                         fmt::format("Which thousands SEPARATOR to use [default: {}]",
                                     value_name(kDefaultNumberSeparator))),
                     list_parser<NumberSeparator>());
  command.add_flag(key::no_bold, flag("no-bold", 0, "Turns off bold formatting"));
}

void add_ascii_args(args::Command& command) {
  command.set_heading("ASCII");
  // The long help replaces the short one and is not appended to it, so it has to repeat the first
  // sentence. Sharing one string keeps the two texts, and the default they name, in step.
  const std::string true_color_help =
      fmt::format("Specify when to use true color [default: {}]", value_name(kDefaultTrueColor));
  command.add_option(
      key::ascii_input,
      one("ascii-input", 0, "STRING", "Takes a non-empty STRING as input to replace the ASCII logo",
          "Takes a non-empty STRING as input to replace the ASCII logo\n\nIt is possible to pass "
          "a generated STRING by command substitution\n\nFor example:\n\n'--ascii-input "
          "\"$(fortune | cowsay -W 25)\"'",
          Hint::CommandString),
      text_parser());
  command.add_option(key::ascii_colors,
                     list("ascii-colors", 'c', "X", "Colors (X X X...) to print the ascii art"),
                     color_number_parser());
  command.add_option(
      key::ascii_language,
      hidden_values(one("ascii-language", 'a', "LANGUAGE", "Which LANGUAGE's ascii art to print")),
      list_parser<Language>());
  command.add_option(
      key::true_color,
      one("true-color", 0, "WHEN", true_color_help,
          true_color_help + "\n\nIf set to auto: true color will be enabled if supported by the "
                            "terminal"),
      list_parser<When>());
}

void add_image_args(args::Command& command) {
  command.set_heading("IMAGE");
  command.add_option(key::image,
                     one("image", 'i', "IMAGE", "Path to the IMAGE file", "", Hint::FilePath),
                     path_parser());
  command.add_option(key::image_protocol,
                     one("image-protocol", 0, "PROTOCOL", "Which image PROTOCOL to use"),
                     list_parser<ImageProtocol>());
  command.add_option(key::color_resolution,
                     one("color-resolution", 0, "VALUE",
                         fmt::format("VALUE of color resolution to use with SIXEL backend "
                                     "[default: {}]",
                                     kDefaultColorResolution)),
                     numeric_choice_parser(kColorResolutionChoices));
}

void add_visuals_args(args::Command& command) {
  command.set_heading("VISUALS");
  command.add_flag(key::no_color_palette, flag("no-color-palette", 0, "Hides the color palette"));
  command.add_flag(key::no_art, flag("no-art", 0, "Hides the ascii art or image if provided"));
  command.add_flag(key::nerd_fonts,
                   flag("nerd-fonts", 0, "Use Nerd Font icons",
                        "Use Nerd Font icons\n\nReplaces language chips with Nerd Font icons"));
}

void add_developer_args(args::Command& command) {
  command.set_heading("DEVELOPER");
  command.add_option(key::output,
                     one("output", 'o', "FORMAT", "Outputs Repoglim in a specific format"),
                     list_parser<OutputFormat>());
  command.add_option(
      key::completion,
      one("generate", 0, "SHELL", "If provided, outputs the completion file for given SHELL"),
      list_parser<Shell>());
}

void add_other_args(args::Command& command) {
  command.set_heading("OTHER");
  command.add_option(key::config,
                     one("config", 0, "CONFIG",
                         "Read options from CONFIG instead of ~/.config/repoglim/config.jsonc", "",
                         Hint::FilePath),
                     path_parser());
  command.add_flag(key::languages, flag("languages", 'l', "Prints out supported languages"));
  command.add_flag(key::package_managers,
                   flag("package-managers", 'p', "Prints out supported package managers"));
}

}  // namespace

// Builds a new, independent model on each call. The groups are added in the order in which the
// help shows them, and finish() comes last because it puts the help and version options in front
// of those already added and completes the command, as args::parse requires.
args::Command cli_command() {
  args::Command command("repoglim", std::string(kVersion), std::string(kAbout));
  ArgInfo input;
  input.value_name = "INPUT";
  input.help = "Run as if repoglim was started in <input> instead of the current working directory";
  input.hint = Hint::DirPath;
  command.add_positional(key::input, std::move(input), path_parser(), path("."));
  add_info_args(command);
  add_text_formatting_args(command);
  add_ascii_args(command);
  add_image_args(command);
  add_visuals_args(command);
  add_developer_args(command);
  add_other_args(command);
  command.finish();
  return command;
}

// Empties `matches` as it reads: a second take of the same key would find nothing. A new option
// needs a key, an add call and a line here; without that line its value is parsed and then
// dropped, since leftover entries are not checked. Taking an entry with a type other than the
// stored one ends in type_mismatch.
Cli cli_from_matches(args::Matches& matches) {
  Cli cli;
  // The same "." is also the fallback registered in cli_command and the initial value of
  // Cli::input, so a change of the default has to be made in all three places.
  cli.input = matches.take_one(key::input).value_or(path("."));

  InfoArgs& info = cli.info;
  // take_all keeps "not given" apart from "given": the list is absent without the option, and
  // otherwise holds the values of all occurrences in command-line order. Flags have no such third
  // state, as take_flag turns a missing entry into false.
  info.disabled_fields = matches.take_all(key::disabled_fields);
  info.no_title = matches.take_flag(key::no_title);
  info.number_of_authors = matches.take_one(key::number_of_authors);
  info.number_of_languages = matches.take_one(key::number_of_languages);
  info.number_of_file_churns = matches.take_one(key::number_of_file_churns);
  info.churn_pool_size = matches.take_one(key::churn_pool_size);
  info.activity_months = matches.take_one(key::activity_months);
  info.exclude = matches.take_all(key::exclude);
  info.ignore_author = matches.take_one(key::ignore_author);
  info.no_merges = matches.take_flag(key::no_merges);
  info.email = matches.take_flag(key::email);
  info.http_url = matches.take_flag(key::http_url);
  info.hide_token = matches.take_flag(key::hide_token);
  info.include_hidden = matches.take_flag(key::include_hidden);
  info.language_types = matches.take_all(key::language_types);

  TextFormattingArgs& text = cli.text_formatting;
  text.text_colors = matches.take_all(key::text_colors);
  text.iso_time = matches.take_flag(key::iso_time);
  text.number_separator = matches.take_one(key::number_separator);
  text.no_bold = matches.take_flag(key::no_bold);

  AsciiArgs& ascii = cli.ascii;
  ascii.ascii_input = matches.take_one(key::ascii_input);
  ascii.ascii_colors = matches.take_all(key::ascii_colors);
  ascii.ascii_language = matches.take_one(key::ascii_language);
  ascii.true_color = matches.take_one(key::true_color);

  ImageArgs& image = cli.image;
  image.image = matches.take_one(key::image);
  image.image_protocol = matches.take_one(key::image_protocol);
  image.color_resolution = matches.take_one(key::color_resolution);

  VisualsArgs& visuals = cli.visuals;
  visuals.no_color_palette = matches.take_flag(key::no_color_palette);
  visuals.no_art = matches.take_flag(key::no_art);
  visuals.nerd_fonts = matches.take_flag(key::nerd_fonts);

  cli.developer.output = matches.take_one(key::output);
  cli.developer.completion = matches.take_one(key::completion);

  cli.other.config = matches.take_one(key::config);
  cli.other.languages = matches.take_flag(key::languages);
  cli.other.package_managers = matches.take_flag(key::package_managers);
  return cli;
}

ParseOutcome parse_command_line(const std::vector<std::string>& argv, bool stdout_is_tty,
                                bool stderr_is_tty) {
  const args::Command command = cli_command();
  std::string program = command.name();
  if (!argv.empty()) {
    // Only the last path component is shown: "/usr/bin/repoglim" becomes "repoglim". A first word
    // that is empty or ends in a slash has no file name, and then the name from the command model
    // stays. The lossy conversion keeps the usage line valid UTF-8 whatever bytes the file name
    // has.
    std::string file_name = path(argv.front()).filename().string();
    if (!file_name.empty()) program = utf8_lossy(file_name);
  }
  // Skips the program name. For an empty `argv`, begin() + 1 would point past the end, so both
  // iterators are end() and the parser gets no words.
  const std::vector<std::string> words(argv.empty() ? argv.end() : argv.begin() + 1, argv.end());

  args::ParseResult result = args::parse(command, words);
  // `result` is not const because cli_from_matches moves the values out of the Matches inside it.
  if (auto* matches = std::get_if<args::Matches>(&result)) return cli_from_matches(*matches);
  if (auto* help = std::get_if<args::HelpRequest>(&result)) {
    // Help was asked for, so it goes to standard output with status 0 and is styled according to
    // that stream; the usage error below looks at standard error instead. With standard output
    // sent to a file and standard error on a terminal, help is plain and errors are styled.
    return EarlyExit{EarlyExit::Stream::Stdout,
                     args::help_text(command, program, help->long_form).render(stdout_is_tty), 0};
  }
  if (std::holds_alternative<args::VersionRequest>(result)) {
    return EarlyExit{EarlyExit::Stream::Stdout, args::version_text(command), 0};
  }
  // UsageError is the one alternative left at this point. If ParseResult gains another, it needs
  // its own branch above, or std::get throws std::bad_variant_access here.
  return EarlyExit{EarlyExit::Stream::Stderr,
                   std::get<args::UsageError>(result).message.render(stderr_is_tty), 2};
}

// Copies the words into strings and calls the overload above, so the process and the tests take
// the same path. An argc of 0 gives an empty vector, which that overload handles.
ParseOutcome parse_command_line(int argc, char** argv, bool stdout_is_tty, bool stderr_is_tty) {
  return parse_command_line(std::vector<std::string>(argv, argv + argc), stdout_is_tty,
                            stderr_is_tty);
}

}  // namespace rg
