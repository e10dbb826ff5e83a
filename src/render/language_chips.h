// The languages' chip colours and icons in the Languages field.
#pragma once

#include "model/language.h"

namespace rg {

// The language's 24-bit chip colour.
TermColor legend_color(Language language);
// The language's icon in the Nerd Font symbols; U+25CF for a language without one.
char32_t nerd_font_icon(Language language);

}  // namespace rg
