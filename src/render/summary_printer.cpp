/*
 * Settles the output mode and the colours of a run up front, then prints from that stored state.
 * Creation does the work that can fail on the options, such as loading the picture, before
 * anything is written. Printing either hands the Info to a document writer or builds the info
 * lines, sets them beside the logo if there is one, and writes them with line wrapping switched
 * off.
 */
#include "render/summary_printer.h"

#include "render/ascii/logo.h"
#include "render/info_document.h"
#include "render/info_lines.h"
#include "render/picture.h"

namespace rg {
namespace {

// The terminal cuts lines wider than its window instead of wrapping them.
constexpr std::string_view kWrapOff = "\x1b[?7l";
// Written after the lines, so that the terminal wraps again once the summary is out.
constexpr std::string_view kWrapOn = "\x1b[?7h";

// Both wrap switches and the text go out in a single write call.
Status write_framed(Writer& out, const std::vector<StyledLine>& lines, const ColorScheme& colors) {
  std::string text(kWrapOff);
  text.append(render_lines(lines, colors));
  text.append(kWrapOn);
  return out.write(text);
}

}  // namespace

ColorScheme color_scheme(const RenderOptions& options, std::optional<Language> dominant_language) {
  ColorScheme scheme;
  // A language chosen for the logo also decides the colours, ahead of the dominant one; with
  // neither, the only logo colour is white.
  const std::optional<Language> color_language =
      options.ascii_language ? options.ascii_language : dominant_language;
  std::vector<TermColor> language_colors =
      color_language ? logo_colors(*color_language, options.true_color)
                     : std::vector<TermColor>{TermColor::named(named_color::kWhite)};
  // The user's colours replace the language's position by position.
  scheme.ascii_colors = colors_from_numbers(options.ascii_colors);
  // Starts after the user's colours: with one of those and three from the language, positions 1
  // and 2 come from the language. A longer user list is kept whole.
  for (size_t i = scheme.ascii_colors.size(); i < language_colors.size(); ++i) {
    scheme.ascii_colors.push_back(language_colors[i]);
  }

  // Taken after the overlay, so a user's first logo colour also colours the title and the keys.
  const TermColor first = scheme.ascii_colors.empty() ? TermColor::named(named_color::kDefault)
                                                      : scheme.ascii_colors.front();
  TextColors& text = scheme.text_colors;
  text.title = first;
  text.key = first;
  // The slot order gives each number of the option its meaning. A short list leaves the later
  // slots at their defaults, and numbers past the sixth are ignored.
  TermColor* slots[] = {&text.title, &text.tilde,     &text.underline,
                        &text.key,   &text.separator, &text.value};
  const std::vector<TermColor> user = colors_from_numbers(options.text_colors);
  for (size_t i = 0; i < user.size() && i < std::size(slots); ++i) *slots[i] = user[i];

  scheme.bold = !options.no_bold;
  scheme.true_color = options.true_color;
  return scheme;
}

Result<SummaryPrinter> SummaryPrinter::create(Info info, const RenderOptions& options,
                                              Clock clock) {
  // A picture that cannot be loaded fails the run whatever the output mode.
  std::optional<Picture> picture;
  if (options.image) {
    RG_TRY(Picture loaded, load_picture(*options.image));
    picture = std::move(loaded);
  }

  ColorScheme colors = color_scheme(options, info.dominant_language);

  // The order of the tests is the precedence. Documents and no_art come before the picture test,
  // so an image fails only a run that would draw art, and it does so even when a logo was given as
  // well.
  SummaryMode mode;
  if (options.output == OutputFormat::Json) {
    mode.value = SummaryMode::Json{};
  } else if (options.output == OutputFormat::Yaml) {
    mode.value = SummaryMode::Yaml{};
  } else if (options.no_art) {
    mode.value = SummaryMode::NoArt{};
  } else if (picture) {
    return Error("No supported image backend");
  } else if (options.ascii_input) {
    mode.value = SummaryMode::Ascii{*options.ascii_input};
  } else if (options.ascii_language) {
    mode.value = SummaryMode::Ascii{std::string(logo_text(*options.ascii_language))};
  } else if (info.dominant_language) {
    mode.value = SummaryMode::Ascii{std::string(logo_text(*info.dominant_language))};
  } else {
    mode.value = SummaryMode::NoArt{};
  }
  // The modes that don't fail on a picture have no use for it.
  picture.reset();

  // The options are copied into the printer, so it doesn't depend on the caller's object. The info
  // is moved only here, after its dominant language was read for the colours and the mode.
  return SummaryPrinter(std::move(mode), std::move(info), options, std::move(colors),
                        std::move(clock));
}

Status SummaryPrinter::print(Writer& out) const {
  if (std::holds_alternative<SummaryMode::Json>(mode_.value)) {
    return write_json_document(info_, out);
  }
  if (std::holds_alternative<SummaryMode::Yaml>(mode_.value)) {
    return write_yaml_document(info_, out);
  }
  // Both text modes share this path; without art the info lines are written as they are.
  std::vector<StyledLine> lines = build_info_lines(info_, options_, clock_);
  if (const auto* ascii = std::get_if<SummaryMode::Ascii>(&mode_.value)) {
    lines = place_beside(layout_logo(ascii->logo), std::move(lines));
  }
  return write_framed(out, lines, colors_);
}

}  // namespace rg
