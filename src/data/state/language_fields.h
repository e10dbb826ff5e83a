// The Languages and Lines of code fields, from the language statistics' result.
#pragma once

#include <cstdint>
#include <optional>

#include "data/info_assembler.h"
#include "model/info.h"
#include "model/language_lines.h"

namespace rg {

// The first `number_of_languages` languages with their share of all counted lines (shares of
// the languages left out still count in the total). Nothing is appended without statistics.
InfoAssembler add_languages(InfoAssembler assembler, const std::optional<LanguageLines>& lines,
                            uint64_t number_of_languages);

// The lines of every counted language. Nothing is appended without statistics.
InfoAssembler add_loc(InfoAssembler assembler, const std::optional<LanguageLines>& lines);

}  // namespace rg
