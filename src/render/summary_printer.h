// The printer of one run: decides once what is written and in which colours, then writes the
// text summary or a document.
#pragma once

#include <string>
#include <variant>

#include "model/info.h"
#include "model/run_options.h"
#include "render/fields/time_text.h"
#include "render/styled_text.h"
#include "util/result.h"
#include "util/writer.h"

namespace rg {

struct SummaryMode {
  struct NoArt {};
  struct Json {};
  struct Yaml {};
  struct Ascii {
    std::string logo;  // may be empty
  };
  std::variant<NoArt, Json, Yaml, Ascii> value;
};

class SummaryPrinter {
 public:
  // Loads the picture when `image` is set ("Could not load the image file at '{}'"), then picks
  // the mode and colours; a loaded picture with text output is "No supported image backend".
  // Writes nothing. `clock` gives "now" for the relative times; empty reads the system clock.
  static Result<SummaryPrinter> create(Info info, const RenderOptions& options, Clock clock = {});

  // Writes the whole summary in one write; does not flush.
  Status print(Writer& out) const;

  const SummaryMode& mode() const { return mode_; }
  const ColorScheme& colors() const { return colors_; }

 private:
  SummaryPrinter(SummaryMode mode, Info info, RenderOptions options, ColorScheme colors,
                 Clock clock)
      : mode_(std::move(mode)),
        info_(std::move(info)),
        options_(std::move(options)),
        colors_(std::move(colors)),
        clock_(std::move(clock)) {}

  SummaryMode mode_;
  Info info_;
  RenderOptions options_;
  ColorScheme colors_;
  Clock clock_;
};

// The colours of a run: logo colours of the colour language overlaid by the user's, text
// colours defaulting to the first logo colour (title, key) and the terminal default.
ColorScheme color_scheme(const RenderOptions& options, std::optional<Language> dominant_language);

}  // namespace rg
