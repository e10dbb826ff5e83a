/*
 * Checks the summary printer from repository info and options to the exact bytes it writes. The
 * set-up tests look at its parts: color_scheme for the colours, the mode picked by
 * SummaryPrinter::create, and the loading of a picture. The golden tests go through print_summary,
 * which creates a printer with a fixed clock, prints into a StringWriter and returns the text.
 * Expected texts spell the escape character as "\e", and esc turns it into the real one before the
 * comparison, so a changed blank or colour code shows up as a difference.
 */
#include "render/summary_printer.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <webp/encode.h>

#include "render/info_document.h"
#include "support/temp_dir.h"

namespace rg {
namespace {

// "\e" in the expected texts stands for the escape character.
std::string esc(std::string text) {
  // The search resumes at the replaced position, which now holds one escape character in place of
  // two characters. That character is no backslash, so it cannot match again and the loop ends.
  for (size_t at = text.find("\\e"); at != std::string::npos; at = text.find("\\e", at)) {
    text.replace(at, 2, "\x1b");
  }
  return text;
}

// Codes 0 to 7 come out as 30 to 37 in the goldens and code 8 as 39, the terminal's default
// colour. The bright colours therefore start at code 9, which comes out as 90.
TermColor named(uint8_t code) { return TermColor::named(code); }

// This moment is 2023-11-14T22:13:20Z. The ages in the rich info test are offsets from it.
constexpr int64_t kNow = 1'700'000'000;
// A clock that stands still keeps texts such as "2 years ago" the same on every run.
const Clock kFixedClock = [] { return kNow; };

// Takes the info by value and moves it into the printer, so a caller that passes an lvalue keeps
// its own copy and can print it again. If set-up fails, the failure is recorded and an empty text
// comes back, because there is no printer to call.
std::string print_summary(Info info, const RenderOptions& options) {
  Result<SummaryPrinter> printer = SummaryPrinter::create(std::move(info), options, kFixedClock);
  EXPECT_TRUE(printer.ok()) << (printer.ok() ? "" : printer.error().message());
  if (!printer.ok()) return {};
  StringWriter out;
  const Status status = printer->print(out);
  EXPECT_TRUE(status.ok());
  return out.text();
}

// A language with at least `n` logo colours in the table.
Language language_with_colors(size_t n) {
  // Counts the sixteen-colour variant of the logo colours, since true colour is off here. The
  // first match in the order of values<Language>() wins, so tests must not rely on which language
  // they get.
  for (Language language : values<Language>()) {
    if (logo_colors(language, false).size() >= n) return language;
  }
  // ADD_FAILURE marks the test as failed but does not stop it, so a value must still be returned.
  ADD_FAILURE() << "no language with " << n << " colours";
  return Language::Rust;
}

// Set-up: colours ------------------------------------------------------------------------

TEST(SummaryPrinterColors, LogoColoursWithoutALanguageAreWhite) {
  // With neither a language nor user colours the logo palette is one entry, white.
  const ColorScheme scheme = color_scheme(RenderOptions{}, std::nullopt);
  EXPECT_EQ(scheme.ascii_colors, std::vector<TermColor>{named(7)});
  // The slots are title, "~", underline, key, colon and value, in the order that the golden with
  // text colours 1 to 6 makes visible. Title and key follow the first logo colour; the other four
  // use the terminal default.
  EXPECT_EQ(scheme.text_colors,
            (TextColors{named(7), named(8), named(8), named(7), named(8), named(8)}));
  EXPECT_TRUE(scheme.bold);
  EXPECT_FALSE(scheme.true_color);
}

// User colours replace the language's from the front and the rest stay. With the language colours
// A, B, C and the user list {1}, the result is 1, B, C.
TEST(SummaryPrinterColors, UserColoursOverlayTheLanguagesByPosition) {
  // At least three colours are needed, because the longest rows below replace three positions.
  const Language language = language_with_colors(3);
  const std::vector<TermColor> own = logo_colors(language, false);
  struct Row {
    std::vector<uint8_t> ascii_colors;
    std::vector<TermColor> expected_prefix;
  };
  // User numbers are not the codes of named(): 0 to 7 stay as they are, 8 to 15 move up by one
  // because code 8 is the terminal default, and 16 selects that default. So 9 becomes 10, 15
  // becomes 16 and 16 becomes 8.
  const Row rows[] = {
      {{}, {}},
      {{1}, {named(1)}},
      {{1, 2, 3}, {named(1), named(2), named(3)}},
      {{9, 15, 16}, {named(10), named(16), named(8)}},
  };
  for (const Row& row : rows) {
    RenderOptions options;
    options.ascii_colors = row.ascii_colors;
    std::vector<TermColor> expected = row.expected_prefix;
    // Fills up with the language's own colours, starting at the first position the user list did
    // not cover.
    for (size_t i = expected.size(); i < own.size(); ++i) expected.push_back(own[i]);
    EXPECT_EQ(color_scheme(options, language).ascii_colors, expected);
  }
  // A user list longer than the language's replaces all of it.
  RenderOptions many;
  many.ascii_colors = std::vector<uint8_t>(own.size() + 2, 4);
  EXPECT_EQ(color_scheme(many, language).ascii_colors,
            std::vector<TermColor>(own.size() + 2, named(4)));
}

TEST(SummaryPrinterColors, ColourLanguageIsAsciiLanguageBeforeTheDominantOne) {
  const Language a = language_with_colors(1);
  const Language b = language_with_colors(3);
  RenderOptions options;
  options.true_color = true;
  EXPECT_EQ(color_scheme(options, a).ascii_colors, logo_colors(a, true));
  // The dominant language is passed unchanged, so the different result comes from this option
  // alone.
  options.ascii_language = b;
  EXPECT_EQ(color_scheme(options, a).ascii_colors, logo_colors(b, true));
  EXPECT_TRUE(color_scheme(options, a).true_color);
  // Title and key take the first logo colour.
  EXPECT_EQ(color_scheme(options, a).text_colors.title, logo_colors(b, true).front());
  EXPECT_EQ(color_scheme(options, a).text_colors.key, logo_colors(b, true).front());
}

// A short list leaves the later slots at their defaults, and a seventh number has no slot and is
// ignored. The numbers are mapped as for the logo colours, so 0 stays code 0 and 15 becomes code
// 16.
TEST(SummaryPrinterColors, TextColoursReplaceSlotsInOrder) {
  struct Row {
    std::vector<uint8_t> text_colors;
    TextColors expected;
  };
  // Defaults with no language: title and key white, the rest the terminal default.
  const Row rows[] = {
      {{9}, {named(10), named(8), named(8), named(7), named(8), named(8)}},
      {{1, 2, 3, 4, 5, 6}, {named(1), named(2), named(3), named(4), named(5), named(6)}},
      {{1, 2, 3, 4, 5, 6, 7}, {named(1), named(2), named(3), named(4), named(5), named(6)}},
      {{0, 15}, {named(0), named(16), named(8), named(7), named(8), named(8)}},
  };
  for (const Row& row : rows) {
    RenderOptions options;
    options.text_colors = row.text_colors;
    EXPECT_EQ(color_scheme(options, std::nullopt).text_colors, row.expected);
  }
}

TEST(SummaryPrinterColors, NoBoldTurnsBoldOff) {
  RenderOptions options;
  options.no_bold = true;
  EXPECT_FALSE(color_scheme(options, std::nullopt).bold);
}

// Set-up: mode ---------------------------------------------------------------------------

std::string mode_name(const SummaryMode& mode) {
  // Turns the mode into a text that can be compared. For Ascii the logo is appended, which lets a
  // test see which logo was picked and not only that there is one. std::get throws if the variant
  // holds none of the four kinds, so a new kind needs a line here.
  if (std::holds_alternative<SummaryMode::NoArt>(mode.value)) return "NoArt";
  if (std::holds_alternative<SummaryMode::Json>(mode.value)) return "Json";
  if (std::holds_alternative<SummaryMode::Yaml>(mode.value)) return "Yaml";
  return "Ascii:" + std::get<SummaryMode::Ascii>(mode.value).logo;
}

// The output format is decided first, so Json wins over a logo text and no_art. After that no_art
// beats a chosen language, a logo text beats a chosen language, and a chosen language beats the
// dominant one. With nothing to draw the mode is NoArt.
TEST(SummaryPrinterMode, FirstRuleThatApplies) {
  const Language dominant = Language::Rust;
  const Language chosen = Language::Go;
  struct Row {
    std::string name;
    RenderOptions options;
    std::optional<Language> dominant;
    std::string expected;
  };
  // Each call starts from default options, so a setting from one row cannot leak into the next.
  const auto opts = [](auto&& set) {
    RenderOptions options;
    set(options);
    return options;
  };
  const std::string chosen_logo = "Ascii:" + std::string(logo_text(chosen));
  const std::string dominant_logo = "Ascii:" + std::string(logo_text(dominant));
  // A logo text counts when it is present, even if it is empty: that row expects Ascii with an
  // empty logo, not NoArt.
  const Row rows[] = {
      {"nothing", {}, std::nullopt, "NoArt"},
      {"dominant", {}, dominant, dominant_logo},
      {"ascii language", opts([&](RenderOptions& o) { o.ascii_language = chosen; }), dominant,
       chosen_logo},
      {"ascii input", opts([&](RenderOptions& o) {
         o.ascii_input = "{0}x";
         o.ascii_language = chosen;
       }),
       dominant, "Ascii:{0}x"},
      {"empty ascii input", opts([](RenderOptions& o) { o.ascii_input = ""; }), std::nullopt,
       "Ascii:"},
      {"no art", opts([&](RenderOptions& o) {
         o.no_art = true;
         o.ascii_language = chosen;
       }),
       dominant, "NoArt"},
      {"json wins", opts([&](RenderOptions& o) {
         o.output = OutputFormat::Json;
         o.no_art = true;
         o.ascii_input = "x";
         o.ascii_language = chosen;
       }),
       dominant, "Json"},
      {"yaml", opts([](RenderOptions& o) { o.output = OutputFormat::Yaml; }), dominant, "Yaml"},
  };
  for (const Row& row : rows) {
    Info info;
    info.dominant_language = row.dominant;
    // No clock is passed, as nothing is printed here and the mode does not depend on the time.
    Result<SummaryPrinter> printer = SummaryPrinter::create(std::move(info), row.options);
    ASSERT_TRUE(printer.ok()) << row.name;
    EXPECT_EQ(mode_name(printer->mode()), row.expected) << row.name;
  }
}

// In document mode the output is exactly the text of the document function, without the wrap
// sequences that frame the drawn summary.
TEST(SummaryPrinterMode, DocumentsAreTheInfoDocuments) {
  Info info;
  info.title = Title{"jo", "git version 2"};
  info.info_fields = {VersionInfo{"v1"}, CreatedInfo{{951782400, 0}}};
  RenderOptions json;
  json.output = OutputFormat::Json;
  // The info is copied into the call, so the same value can be given to json_document and then
  // used again for YAML.
  EXPECT_EQ(print_summary(info, json), json_document(info));
  RenderOptions yaml;
  yaml.output = OutputFormat::Yaml;
  EXPECT_EQ(print_summary(info, yaml), yaml_document(info).value());
}

// Set-up: pictures -----------------------------------------------------------------------

void append_to_string(void* context, void* data, int size) {
  // The stb writers may deliver a file in several pieces, so each call appends to the string
  // behind the context pointer. Assigning would keep the last piece only.
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<size_t>(size));
}

// Two by two pixels of four bytes each. One row is 2 * 4 = 8 bytes, the stride that the PNG and
// WebP encoders are given.
const unsigned char kPixels[2 * 2 * 4] = {255, 0, 0,   255, 0,   255, 0,   255,
                                          0,   0, 255, 255, 255, 255, 255, 255};

std::string png_bytes() {
  std::string out;
  EXPECT_NE(stbi_write_png_to_func(append_to_string, &out, 2, 2, 4, kPixels, 8), 0);
  return out;
}

std::string jpeg_bytes() {
  std::string out;
  // The JPEG writer has no stride parameter: its last argument is the quality, and rows are taken
  // as packed. It ignores the alpha byte.
  EXPECT_NE(stbi_write_jpg_to_func(append_to_string, &out, 2, 2, 4, kPixels, 90), 0);
  return out;
}

std::string webp_bytes() {
  // The encoder allocates the output buffer itself. The bytes are copied into the string first,
  // and the buffer then has to go back through WebPFree.
  uint8_t* data = nullptr;
  const size_t size = WebPEncodeLosslessRGBA(kPixels, 2, 2, 8, &data);
  EXPECT_GT(size, 0u);
  std::string out(reinterpret_cast<const char*>(data), size);
  WebPFree(data);
  return out;
}

// The picture is read and decoded during create, before the output format and no_art have a say,
// so a bad file fails even where no picture would be drawn. A good file fails only when it would
// have to be drawn, with "No supported image backend"; with no_art, JSON or YAML it passes.
TEST(SummaryPrinterPicture, LoadsOrFailsBeforeTheModeIsChosen) {
  test::TempDir dir;
  const std::string png = png_bytes();
  const auto file = [&](std::string_view name, std::string_view bytes) {
    return dir.write(name, bytes).string();
  };
  const std::string missing = (dir.path() / "missing.png").string();
  // The first 8 bytes are the PNG signature. Keeping them makes the file count as a PNG, so the
  // error comes from the missing IHDR chunk and not from the file type.
  const std::string corrupt = file("corrupt.png", png.substr(0, 8) + "not a chunk at all");
  // The content decides the type: a ".png" name does not help a file without a known signature.
  const std::string not_picture = file("notes.png", "hello");
  // Cut inside the header chunk and inside the first data chunk.
  const std::string cut_30 = file("cut30.png", png.substr(0, 30));
  // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4), so
  // the next chunk starts at byte 33. A cut at 30 lands inside IHDR, and a cut at 38 lands five
  // bytes into the chunk after it.
  const std::string cut_38 = file("cut38.png", png.substr(0, 38));
  const std::string valid_png = file("logo.png", png);
  const std::string valid_jpeg = file("logo.jpg", jpeg_bytes());
  const std::string valid_webp = file("logo.webp", webp_bytes());
  // Twenty bytes are the 12-byte RIFF header and the 8-byte header of the first chunk, enough to
  // be recognised as WebP but with no picture data behind them.
  const std::string broken_webp = file("broken.webp", webp_bytes().substr(0, 20));

  struct Row {
    std::string path;
    bool no_art;
    std::optional<OutputFormat> output;
    // Empty: set-up succeeds.
    std::vector<std::string> error_chain;
  };
  const auto load_error = [](const std::string& path, std::string cause) {
    // The chain runs from the outermost message to the cause.
    return std::vector<std::string>{"Could not load the image file at '" + path + "'",
                                    std::move(cause)};
  };
  // This is a single message, because the file itself did load and there is no cause beneath it.
  const std::vector<std::string> no_backend{"No supported image backend"};
  const Row rows[] = {
      {missing, false, std::nullopt, load_error(missing, "No such file or directory (os error 2)")},
      {missing, false, OutputFormat::Json,
       load_error(missing, "No such file or directory (os error 2)")},
      {missing, true, std::nullopt, load_error(missing, "No such file or directory (os error 2)")},
      {corrupt, true, std::nullopt, load_error(corrupt, "first not IHDR")},
      {not_picture, true, std::nullopt, load_error(not_picture, "unknown image type")},
      {cut_30, true, std::nullopt, load_error(cut_30, "truncated or corrupt image data")},
      {cut_38, true, std::nullopt, load_error(cut_38, "truncated or corrupt image data")},
      {broken_webp, true, std::nullopt,
       load_error(broken_webp, "invalid or unsupported WebP data")},
      {dir.path().string(), true, std::nullopt,
       load_error(dir.path().string(), "Is a directory (os error 21)")},
      {valid_png, false, std::nullopt, no_backend},
      {valid_png, true, std::nullopt, {}},
      {valid_png, false, OutputFormat::Json, {}},
      {valid_png, false, OutputFormat::Yaml, {}},
      {valid_jpeg, false, std::nullopt, no_backend},
      {valid_jpeg, true, std::nullopt, {}},
      {valid_webp, false, std::nullopt, no_backend},
      {valid_webp, true, std::nullopt, {}},
  };
  for (const Row& row : rows) {
    RenderOptions options;
    options.image = row.path;
    options.no_art = row.no_art;
    options.output = row.output;
    // A usable logo text is set as well, which shows that a picture that cannot be loaded or drawn
    // is an error and does not fall back to the text.
    options.ascii_input = "{0}x";
    Result<SummaryPrinter> printer = SummaryPrinter::create(Info{}, options);
    if (row.error_chain.empty()) {
      EXPECT_TRUE(printer.ok()) << row.path << ": " << printer.error().message();
    } else {
      // Must be an ASSERT: the error may only be read from a result that failed.
      ASSERT_FALSE(printer.ok()) << row.path;
      EXPECT_EQ(printer.error().chain(), row.error_chain) << row.path;
    }
  }
}

// Golden renders -------------------------------------------------------------------------

Info no_art_info() {
  // Has no dominant language, so with default options there is no logo and the mode is NoArt. The
  // title "jo ~ git version 2.43.0" is 2 + 3 + 18 = 23 characters wide, which gives the 23 dashes
  // in the goldens.
  Info info;
  info.title = Title{"jo", "git version 2.43.0"};
  info.info_fields = {
      ProjectInfo{"glim", 1, 2},
      HeadInfo{{"1a2b3c4", {"main"}}},
      VersionInfo{"v0.3.0"},
      CommitsInfo{1234, false},
  };
  return info;
}

// Fails on each write and counts the attempts. Its flush succeeds, so an error that reaches the
// caller must come from write.
class FailingWriter final : public Writer {
 public:
  Status write(std::string_view) override {
    ++writes;
    return Error("No space left on device (os error 28)");
  }
  Status flush() override { return Ok{}; }
  int writes = 0;
};

TEST(SummaryPrinterMode, WriteFailureIsTheResultAndTheSummaryIsOneWrite) {
  Result<SummaryPrinter> printer = SummaryPrinter::create(no_art_info(), RenderOptions{});
  ASSERT_TRUE(printer.ok());
  FailingWriter out;
  const Status status = printer->print(out);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().chain(),
            std::vector<std::string>{"No space left on device (os error 28)"});
  // One attempt means that print neither retries nor goes on writing after the failure.
  EXPECT_EQ(out.writes, 1);
}

// The sequences "\e[?7l" and "\e[?7h" turn line wrapping off and back on around the summary. Bold
// ("1;" style) applies to title, "~", keys and colons, but not to the underline and the values.
// The palette follows after an empty line as eight cells of three blanks, backgrounds 40 to 47.
TEST(SummaryGolden, NoArtWithBoldAndPalette) {
  RenderOptions options;
  options.number_separator = NumberSeparator::Comma;
  EXPECT_EQ(print_summary(no_art_info(), options),
            esc("\\e[?7l"
                "\\e[37;1mjo\\e[0m \\e[39;1m~\\e[0m \\e[37;1mgit version 2.43.0\\e[0m\n"
                "\\e[39m-----------------------\\e[0m\n"
                "\\e[37;1mProject\\e[0m\\e[39;1m:\\e[0m \\e[39mglim (1 branch, 2 tags)\\e[0m\n"
                "\\e[37;1mHEAD\\e[0m\\e[39;1m:\\e[0m \\e[39m1a2b3c4 (main)\\e[0m\n"
                "\\e[37;1mVersion\\e[0m\\e[39;1m:\\e[0m \\e[39mv0.3.0\\e[0m\n"
                "\\e[37;1mCommits\\e[0m\\e[39;1m:\\e[0m \\e[39m1,234\\e[0m\n"
                "\n"
                "\\e[40m   \\e[0m\\e[41m   \\e[0m\\e[42m   \\e[0m\\e[43m   \\e[0m"
                "\\e[44m   \\e[0m\\e[45m   \\e[0m\\e[46m   \\e[0m\\e[47m   \\e[0m\n"
                "\\e[?7h"));
}

// Six different text colours, 31 to 36 in the output, make a swapped slot visible. Without a
// separator option 1234 is printed ungrouped.
TEST(SummaryGolden, NoArtWithoutBoldOrPalette) {
  RenderOptions options;
  options.no_bold = true;
  options.no_color_palette = true;
  options.text_colors = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(print_summary(no_art_info(), options),
            esc("\\e[?7l"
                "\\e[31mjo\\e[0m \\e[32m~\\e[0m \\e[31mgit version 2.43.0\\e[0m\n"
                "\\e[33m-----------------------\\e[0m\n"
                "\\e[34mProject\\e[0m\\e[35m:\\e[0m \\e[36mglim (1 branch, 2 tags)\\e[0m\n"
                "\\e[34mHEAD\\e[0m\\e[35m:\\e[0m \\e[36m1a2b3c4 (main)\\e[0m\n"
                "\\e[34mVersion\\e[0m\\e[35m:\\e[0m \\e[36mv0.3.0\\e[0m\n"
                "\\e[34mCommits\\e[0m\\e[35m:\\e[0m \\e[36m1234\\e[0m\n"
                "\\e[?7h"));
}

// With no title there is no underline either, and no line break is written between the two wrap
// sequences.
TEST(SummaryGolden, EmptySummaryIsTheFrameAlone) {
  RenderOptions options;
  options.no_color_palette = true;
  EXPECT_EQ(print_summary(Info{}, options), "\x1b[?7l\x1b[?7h");
}

// The empty first line, the carriage return and the one blank of indentation that both logo lines
// share are dropped. Colour does not carry over to the next line: the "{" that opens the second
// line is back at the default, 39, although the first line ended in colour {1}.
TEST(SummaryGolden, AsciiInputWithMarkersAndLiteralBraces) {
  Info info;
  info.title = Title{"jo", ""};
  info.info_fields = {VersionInfo{"v1"}};
  RenderOptions options;
  options.no_color_palette = true;
  // Marker {0} is the first entry and {1} the second; {5} has no entry, so "d" gets the default.
  // The first entry also colours title and key, hence 31 there.
  options.ascii_colors = {1, 2};
  // Three logo lines beside three info lines; "{x}" and "{{" are drawn as they stand.
  options.ascii_input = "\n  {0}{x}{1}ab\r\n {{1}c  {5}d\n";
  // The logo lines " {x}ab" and "{c  d" are 6 and 5 wide. The info column starts at 6 + 3 = 9, so
  // they are followed by 3 and 4 blanks, and the third info line is indented by 9. An empty second
  // title part leaves out the "~".
  EXPECT_EQ(print_summary(std::move(info), options),
            esc("\\e[?7l"
                "\\e[39;1m \\e[0m\\e[31;1m{x}\\e[0m\\e[32;1mab\\e[0m   \\e[31;1mjo\\e[0m\n"
                "\\e[39;1m{\\e[0m\\e[32;1mc  \\e[0m\\e[39;1md\\e[0m    \\e[39m--\\e[0m\n"
                "         \\e[31;1mVersion\\e[0m\\e[39;1m:\\e[0m \\e[39mv1\\e[0m\n"
                "\\e[?7h"));
}

// The logo is 3 wide, so "#" gets 2 blanks of padding and 3 of gap before the field. Lines without
// a field are padded to the logo width only: one blank after "##", none after "###".
TEST(SummaryGolden, LogoLongerThanTheInfoLines) {
  RenderOptions options;
  options.no_color_palette = true;
  options.no_bold = true;
  options.ascii_input = "{0}#\n{0}##\n{0}###";
  Info info;
  info.info_fields = {LicenseInfo{"MIT"}};
  EXPECT_EQ(print_summary(std::move(info), options),
            esc("\\e[?7l"
                "\\e[37m#\\e[0m     \\e[37mLicense\\e[0m\\e[39m:\\e[0m \\e[39mMIT\\e[0m\n"
                "\\e[37m##\\e[0m \n"
                "\\e[37m###\\e[0m\n"
                "\\e[?7h"));
}

// An empty logo is 0 wide, but the gap of three blanks before the info column remains.
TEST(SummaryGolden, EmptyLogoIndentsByThreeBlanks) {
  RenderOptions options;
  options.no_color_palette = true;
  options.no_bold = true;
  options.ascii_input = "";
  Info info;
  info.info_fields = {LicenseInfo{"MIT"}};
  EXPECT_EQ(print_summary(std::move(info), options),
            esc("\\e[?7l   \\e[37mLicense\\e[0m\\e[39m:\\e[0m \\e[39mMIT\\e[0m\n\\e[?7h"));
}

Info languages_info() {
  Info info;
  // The shares add up to 99.5, and the missing 0.5 is shown as "Other".
  info.info_fields = {LanguagesInfo{{{Language::Rust, 60}, {Language::Go, 39.5}}}};
  return info;
}

// The bar has one stretch per language, 16, 10 and 1 blanks wide, so even a share of 0.5 % gets a
// cell. The legend puts two entries on a line, indented by 11, the width of "Languages: ".
TEST(SummaryGolden, LanguagesInSixteenColours) {
  RenderOptions options;
  options.no_color_palette = true;
  options.no_art = true;
  EXPECT_EQ(print_summary(languages_info(), options),
            esc("\\e[?7l"
                "\\e[37;1mLanguages\\e[0m\\e[39;1m:\\e[0m "
                "\\e[41m                \\e[0m\\e[42m          \\e[0m\\e[47m \\e[0m\n"
                "           \\e[31m●\\e[0m \\e[39mRust (60.0 %)\\e[0m "
                "\\e[32m●\\e[0m \\e[39mGo (39.5 %)\\e[0m\n"
                "           \\e[37m●\\e[0m \\e[39mOther (0.5 %)\\e[0m\n"
                "\\e[?7h"));
}

// True colour switches the languages to RGB sequences, while "Other" stays at plain white. Text
// colours remain named ones: user number 8 becomes code 9, printed as 90.
TEST(SummaryGolden, LanguagesInTrueColour) {
  RenderOptions options;
  options.no_color_palette = true;
  options.no_art = true;
  options.true_color = true;
  options.text_colors = {8, 8, 8, 8, 8, 8};
  EXPECT_EQ(print_summary(languages_info(), options),
            esc("\\e[?7l"
                "\\e[90;1mLanguages\\e[0m\\e[90;1m:\\e[0m "
                "\\e[48;2;222;165;132m                \\e[0m"
                "\\e[48;2;0;173;216m          \\e[0m\\e[47m \\e[0m\n"
                "           \\e[38;2;222;165;132m●\\e[0m \\e[90mRust (60.0 %)\\e[0m "
                "\\e[38;2;0;173;216m●\\e[0m \\e[90mGo (39.5 %)\\e[0m\n"
                "           \\e[37m●\\e[0m \\e[90mOther (0.5 %)\\e[0m\n"
                "\\e[?7h"));
}

// Values only, one field after the other: the key and separator sequences are the same on every
// line and are checked by the goldens above.
std::string visible_values(const std::string& rendered) {
  std::string out;
  size_t line_start = 0;
  while (line_start < rendered.size()) {
    size_t line_end = rendered.find('\n', line_start);
    // The last line has no line break, so it ends with the text. It still gets one below, which is
    // why the expected text ends with a break after "\e[?7h".
    if (line_end == std::string::npos) line_end = rendered.size();
    std::string line = rendered.substr(line_start, line_end - line_start);
    const size_t colon = line.find(":\x1b[0m ");
    // The separator is 6 characters long: the colon, the four of "\e[0m" and a blank. Lines
    // without it, such as the second author or the closing sequence, are kept whole with their
    // indentation.
    out += (colon == std::string::npos ? line : line.substr(colon + 6)) + "\n";
    line_start = line_end + 1;
  }
  return out;
}

TEST(SummaryGolden, FieldTextsOfARichInfo) {
  Info info;
  // Some values need working out. Pending prints its third number first: 2+- 1+ 3-. Activity sums
  // 0 + 2 + 4 to 6 commits and scales its bars to the largest, 4. The churn path is cut to its
  // last two parts. The size is 1152 / 1024 = 1.125, shown as 1.13.
  info.info_fields = {
      ProjectInfo{"glim", 0, 3},
      PendingInfo{1, 3, 2},
      UnreleasedInfo{"v1", 1},
      CreatedInfo{{kNow - 2 * 31536000 - 5, 0}},
      DependenciesInfo{4, "Cargo"},
      AuthorsInfo{{{"Ann", "ann@example.org", 1200, 85}, {"Bo", std::nullopt, 3, 5}}},
      LastChangeInfo{{kNow - 3600 * 3, 0}},
      ActivityInfo{{0, 2, 4}},
      ContributorsInfo{7, 2},
      UrlInfo{"https://example.org/glim"},
      ChurnInfo{{{"src/render/fields/churn.cpp", 9}, {"README.md", 2}}, 40},
      LocInfo{12345},
      SizeInfo{1152, 3},
  };
  RenderOptions options;
  options.no_color_palette = true;
  options.no_bold = true;
  options.number_separator = NumberSeparator::Space;
  EXPECT_EQ(visible_values(print_summary(info, options)),
            esc("\\e[39mglim (3 tags)\\e[0m\n"
                "\\e[39m2+- 1+ 3-\\e[0m\n"
                "\\e[39m1 commit\\e[0m\n"
                "\\e[39m2 years ago\\e[0m\n"
                "\\e[39m4 (Cargo)\\e[0m\n"
                "\\e[39m85% Ann <ann@example.org> 1\u202F200\\e[0m\n"
                "         \\e[39m 5% Bo 3\\e[0m\n"
                "\\e[39m3 hours ago\\e[0m\n"
                "\\e[32m▁▅█\\e[0m\\e[39m 6 commits (3m)\\e[0m\n"
                "\\e[39m7\\e[0m\n"
                "\\e[39mhttps://example.org/glim\\e[0m\n"
                "\\e[39m…/fields/churn.cpp 9\\e[0m\n"
                "            \\e[39mREADME.md 2\\e[0m\n"
                "\\e[39m12\u202F345\\e[0m\n"
                "\\e[39m1.13 KiB (3 files)\\e[0m\n"
                "\\e[?7h\n"));

  // Created is 2 * 365 days and 5 seconds before 22:13:20 on 2023-11-14. No 29 February lies
  // between, so the date is the same day in 2021, at 22:13:15. The last change is three hours
  // earlier than the clock, 19:13:20.
  options.iso_time = true;
  const std::string iso = visible_values(print_summary(info, options));
  EXPECT_NE(iso.find("\n\x1b[39m2021-11-14T22:13:15Z\x1b[0m\n"), std::string::npos) << iso;
  EXPECT_NE(iso.find("\n\x1b[39m2023-11-14T19:13:20Z\x1b[0m\n"), std::string::npos) << iso;
}

TEST(SummaryGolden, ControlCharactersInValuesCannotEscape) {
  Info info;
  // "\e[2J" would clear the screen if it reached the terminal, and the carriage return and line
  // feed below would break the line. Each control character becomes one U+FFFD, so the title stays
  // 6 characters wide and gets 6 dashes.
  info.title = Title{"jo\x1b[2J", ""};
  info.info_fields = {LicenseInfo{"MIT\r\n\x07"}};
  RenderOptions options;
  options.no_color_palette = true;
  options.no_bold = true;
  // The underline counts the escape character as one.
  EXPECT_EQ(print_summary(std::move(info), options),
            esc("\\e[?7l\\e[37mjo\uFFFD[2J\\e[0m\n\\e[39m------\\e[0m\n"
                "\\e[37mLicense\\e[0m\\e[39m:\\e[0m \\e[39mMIT\uFFFD\uFFFD\uFFFD\\e[0m\n\\e[?7h"));
}

}  // namespace
}  // namespace rg
