/*
 * Turns a work-tree file's bytes into the bytes that get stored, in a fixed order: re-encode to
 * UTF-8, turn CRLF into LF, then collapse ident keywords. One function first folds the attribute
 * decision and core.autocrlf into a small plan, and a second applies that plan to the content. The
 * line-end step rests on a byte count that also decides whether content looks binary, and the same
 * count judges blobs already stored. No state is kept between calls; a conversion handle lives
 * only as long as the one conversion it serves.
 */
#include "data/state/checkin_conversion.h"

#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <optional>

namespace rg::git {
namespace {

bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// git's comparison of two UTF names: "utf" in any case, an optional "-", and the same rest in
// any case ("UTF8", "utf-8" and "Utf-8" are one).
bool same_utf_encoding(std::string_view a, std::string_view b) {
  // Strips the prefix from the view it is given; a and b are by-value copies, so the caller's
  // names stay whole. "UTF-8" and "utf8" both leave "8".
  const auto rest = [](std::string_view& name) {
    if (name.size() < 3 || !iequal(name.substr(0, 3), "utf")) return false;
    name.remove_prefix(3);
    if (name.starts_with('-')) name.remove_prefix(1);
    return true;
  };
  return rest(a) && rest(b) && iequal(a, b);
}

bool starts_with_any(std::string_view data, std::string_view one, std::string_view other) {
  return data.starts_with(one) || data.starts_with(other);
}

const std::string_view kUtf16Boms[] = {std::string_view("\xFE\xFF", 2),
                                       std::string_view("\xFF\xFE", 2)};
// The explicit length is needed: built from the literal alone, the first view would end at its
// leading NUL and be empty, and every content starts with an empty view.
const std::string_view kUtf32Boms[] = {std::string_view("\0\0\xFE\xFF", 4),
                                       std::string_view("\xFF\xFE\0\0", 4)};

// git refuses to convert UTF-16/32 with an order named and a byte-order mark anyway, and
// without an order named and no byte-order mark.
bool bom_acceptable(std::string_view encoding, std::string_view data) {
  const bool utf16_bom = starts_with_any(data, kUtf16Boms[0], kUtf16Boms[1]);
  const bool utf32_bom = starts_with_any(data, kUtf32Boms[0], kUtf32Boms[1]);
  if ((same_utf_encoding("UTF-16BE", encoding) || same_utf_encoding("UTF-16LE", encoding)) &&
      utf16_bom)
    return false;
  if ((same_utf_encoding("UTF-32BE", encoding) || same_utf_encoding("UTF-32LE", encoding)) &&
      utf32_bom)
    return false;
  if (same_utf_encoding(encoding, "UTF-16") && !utf16_bom) return false;
  if (same_utf_encoding(encoding, "UTF-32") && !utf32_bom) return false;
  return true;
}

// A CRLF pair counts once in crlf and nowhere else; a NUL counts in both nul and nonprintable.
struct Stats {
  size_t lone_cr = 0, lone_lf = 0, crlf = 0, nul = 0, printable = 0, nonprintable = 0;
};

// Bytes of 128 and up count as printable, so UTF-8 letters do not make content look binary. The
// closing decrement cannot wrap below zero, because the loop has already counted that last byte as
// nonprintable.
Stats gather_stats(std::string_view data) {
  Stats s;
  for (size_t i = 0; i < data.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == '\r') {
      if (i + 1 < data.size() && data[i + 1] == '\n') {
        ++s.crlf;
        ++i;
      } else {
        ++s.lone_cr;
      }
      continue;
    }
    if (c == '\n') {
      ++s.lone_lf;
    } else if (c == 127) {
      ++s.nonprintable;
    } else if (c < 32) {
      if (c == '\b' || c == '\t' || c == '\033' || c == '\014') {
        ++s.printable;
      } else {
        if (c == 0) ++s.nul;
        ++s.nonprintable;
      }
    } else {
      ++s.printable;
    }
  }
  // A DOS end-of-file mark at the very end is not counted against the text.
  if (!data.empty() && data.back() == '\032') --s.nonprintable;
  return s;
}

// Allows one nonprintable byte per full 128 printable ones: with 256 printable, 2 pass and 3 mean
// binary; with 127, a single one does. A lone CR or a NUL decides at once. Empty content is not
// binary.
bool looks_binary(const Stats& s) {
  return s.lone_cr != 0 || s.nul != 0 || (s.printable >> 7) < s.nonprintable;
}

std::string crlf_to_lf(std::string content, CheckinConversion::Eol eol,
                       const std::function<bool()>& index_has_crlf) {
  if (eol == CheckinConversion::Eol::Keep || content.empty()) return content;
  const Stats stats = gather_stats(content);
  // Leaving here without a CRLF, and testing for binary before the callback, keeps index_has_crlf
  // from being called unless its answer matters.
  if (stats.crlf == 0) return content;
  if (eol == CheckinConversion::Eol::Auto && (looks_binary(stats) || index_has_crlf()))
    return content;
  std::string out;
  out.reserve(content.size());
  // For Text only the CR directly before an LF goes: "a\r\r\nb" becomes "a\r\nb".
  for (size_t i = 0; i < content.size(); ++i) {
    // Auto content has no lone CR (it would look binary): every CR goes.
    const bool drop = content[i] == '\r' && (eol == CheckinConversion::Eol::Auto ||
                                             (i + 1 < content.size() && content[i + 1] == '\n'));
    if (!drop) out += content[i];
  }
  return out;
}

// git's count of "$Id$" and "$Id: ... $" (no line break before the closing "$").
size_t count_ident(std::string_view s) {
  size_t count = 0;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i++];
    if (c != '$') continue;
    // Fewer than three bytes after the "$" cannot hold "Id$", and the check keeps the read of s[i
    // + 2] in range.
    if (s.size() - i < 3) break;
    if (s.compare(i, 2, "Id") != 0) continue;
    const char next = s[i + 2];
    i += 3;
    if (next == '$') ++count;
    if (next != ':') continue;
    // A line break ends this keyword but not the search: "$Id: a\n$Id$" counts 1, for the second
    // one.
    while (i < s.size()) {
      const char d = s[i++];
      if (d == '$') {
        ++count;
        break;
      }
      if (d == '\n') break;
    }
  }
  return count;
}

// Works through a view of content while building a separate string, so content must stay untouched
// until the end. "x $Id: abc $ y" is copied up to the first "$", gets "Id$", skips the nine bytes
// "Id: abc $" and ends as "x $Id$ y". An existing "$Id$" passes through unchanged.
std::string collapse_ident(std::string content) {
  if (count_ident(content) == 0) return content;
  std::string out;
  out.reserve(content.size());
  std::string_view src = content;
  for (;;) {
    size_t dollar = src.find('$');
    if (dollar == std::string_view::npos) break;
    out.append(src.substr(0, dollar + 1));
    src.remove_prefix(dollar + 1);
    if (src.size() > 3 && src.starts_with("Id:")) {
      dollar = src.find('$', 3);
      if (dollar == std::string_view::npos) break;
      // Nothing is consumed here, so the "$" after the line break is found again and may open a
      // keyword of its own.
      if (src.substr(3, dollar - 3).find('\n') != std::string_view::npos) continue;
      out.append("Id$");
      src.remove_prefix(dollar + 1);
    }
  }
  out.append(src);
  return out;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(::iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) ::iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // iconv_open reports failure as -1, not null, and such a handle must not reach iconv or
  // iconv_close.
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> run(std::string_view text) {
    // Only a first guess at the size; the added 16 keeps it above zero, so doubling always makes
    // room.
    std::string out(text.size() + text.size() / 2 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    size_t done = 0;
    for (;;) {
      char* at = out.data() + done;
      size_t out_left = out.size() - done;
      // iconv moves in and in_left forward, so after E2BIG the next round resumes where this one
      // stopped. The output pointer is worked out anew each round because resize may move the
      // buffer.
      const size_t result = ::iconv(handle_, &in, &in_left, &at, &out_left);
      done = out.size() - out_left;
      if (result != size_t(-1)) break;
      if (errno != E2BIG) return std::nullopt;  // invalid or cut-off input
      out.resize(out.size() * 2);
    }
    out.resize(done);
    return out;
  }

 private:
  iconv_t handle_;
};

// `text` converted from the encoding `from` to UTF-8 through the C library's converter, with
// git's spellings; none when the converter does not know it or the bytes are not valid in it.
std::optional<std::string> to_utf8(std::string_view text, std::string_view from) {
  // The copy supplies the terminating NUL that iconv_open needs and a view does not promise.
  std::string name(from);
  // Reading, UTF-16LE-BOM is UTF-16.
  if (same_utf_encoding("UTF-16LE-BOM", name)) name = "UTF-16";
  Converter converter("UTF-8", name.c_str());
  if (converter.ok()) return converter.run(text);
  // Some systems know ISO-8859-1 only by that name.
  if (!iequal(name, "latin-1")) return std::nullopt;
  Converter fallback("UTF-8", "ISO-8859-1");
  if (!fallback.ok()) return std::nullopt;
  return fallback.run(text);
}

}  // namespace

// The result's encoding still points into the attribute rules, so it must not outlive them. With
// end of line undecided, AutoCrlf::True and AutoCrlf::Input both give Auto.
CheckinConversion checkin_conversion(const CheckinDecision& decision, AutoCrlf autocrlf) {
  CheckinConversion out;
  switch (decision.end_of_line) {
    case EndOfLine::Binary: out.eol = CheckinConversion::Eol::Keep; break;
    case EndOfLine::Text: out.eol = CheckinConversion::Eol::Text; break;
    case EndOfLine::Auto: out.eol = CheckinConversion::Eol::Auto; break;
    case EndOfLine::Undefined:
      out.eol =
          autocrlf == AutoCrlf::False ? CheckinConversion::Eol::Keep : CheckinConversion::Eol::Auto;
      break;
  }
  out.ident = decision.ident;
  // Only carried along for the caller; convert_for_checkin does not look at it.
  out.refused = decision.encoding_invalid;
  if (!same_utf_encoding(decision.encoding, "UTF-8")) out.encoding = decision.encoding;
  return out;
}

std::string convert_for_checkin(std::string content, const CheckinConversion& conversion,
                                const std::function<bool()>& index_has_crlf) {
  // Decoding has to come first, since the later steps compare single bytes: in UTF-16 a NUL sits
  // between CR and LF, so no pair would be seen. If the mark or the conversion fails, content is
  // left as it was and the later steps still run on it.
  if (!conversion.encoding.empty() && !content.empty() &&
      bom_acceptable(conversion.encoding, content))
    if (std::optional<std::string> utf8 = to_utf8(content, conversion.encoding))
      content = std::move(*utf8);
  content = crlf_to_lf(std::move(content), conversion.eol, index_has_crlf);
  if (conversion.ident) content = collapse_ident(std::move(content));
  return content;
}

// The search for a CR spares the full count for blobs that have none. Uses the same binary test as
// Auto content, so a blob with CRLF and a NUL gives false.
bool holds_crlf_text(std::string_view blob) {
  if (blob.find('\r') == std::string_view::npos) return false;
  const Stats stats = gather_stats(blob);
  return !looks_binary(stats) && stats.crlf != 0;
}

}  // namespace rg::git
