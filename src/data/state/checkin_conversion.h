// What a check-in does to a work-tree file's content before it is hashed, as `git add` does it:
// the working-tree encoding to UTF-8, CRLF to LF by git's end-of-line rules, "$Id: ... $" to
// "$Id$". A filter driver is never run. core.safecrlf only warns or refuses on writes, so it
// changes nothing here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "data/state/checkin_attributes.h"

namespace rg::git {

// core.autocrlf: "input" (any case), else a boolean (unset or not a boolean: false).
enum class AutoCrlf : uint8_t { False, True, Input };

struct CheckinConversion {
  enum class Eol : uint8_t { Keep, Text, Auto };
  Eol eol = Eol::Keep;
  bool ident = false;
  std::string_view encoding;  // empty: the content is already UTF-8
  bool refused = false;       // git refuses to read the file (an encoding set without a name)

  bool stores_as_is() const { return eol == Eol::Keep && !ident && encoding.empty(); }
};

// git's decision for one file from its attributes and core.autocrlf (core.eol only matters
// when files are written out).
CheckinConversion checkin_conversion(const CheckinDecision& decision, AutoCrlf autocrlf);

// The bytes git stores for `content`. `index_has_crlf` is asked at most once, for text=auto
// content with CRLF: whether the blob the index holds for the path is text with CRLF, in which
// case git keeps the CRs. Content that does not convert from its encoding (a byte-order mark
// missing where one is needed, or present where none may be, or bytes invalid in it) goes on
// unconverted, as git does when it only compares.
std::string convert_for_checkin(std::string content, const CheckinConversion& conversion,
                                const std::function<bool()>& index_has_crlf);

// git's test of a stored blob for text=auto: CRLF line ends in content that does not look
// binary.
bool holds_crlf_text(std::string_view blob);

}  // namespace rg::git
