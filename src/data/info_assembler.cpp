/*
 * Answers which fields are disabled, and ends the building by moving fields and title into the
 * Info.
 */
#include "data/info_assembler.h"

namespace rg {

bool InfoAssembler::is_disabled(InfoFieldKind kind) const {
  for (InfoFieldKind k : disabled_fields_)
    if (k == kind) return true;
  return false;
}

Info InfoAssembler::finish(std::optional<Language> dominant_language) && {
  return Info{std::move(info_fields_), std::move(title_), dominant_language};
}

}  // namespace rg
