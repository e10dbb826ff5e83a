/*
 * Maps a number separator to the text written between digit groups; a value outside the list ends
 * in fault.
 */
#include "model/value_lists.h"

#include "util/fault.h"

namespace rg {

std::string_view separator_text(NumberSeparator separator) {
  switch (separator) {
    case NumberSeparator::Plain: return "";
    case NumberSeparator::Comma: return ",";
    case NumberSeparator::Space: return "\u202F";
    case NumberSeparator::Underscore: return "_";
  }
  fault("separator_text: value out of range");
}

}  // namespace rg
