/*
 * Converts one licence XML document to wrapped plain text using expat callbacks. The start, end
 * and text handlers share one state object that tracks which elements are open, and they pass each
 * event to up to three text collectors: the full text, the text without optional blocks, and the
 * current header. Spaces and paragraph breaks are only noted when met and written once more text
 * arrives, so adjoining elements do not pile up blanks. The main texts are finished after the
 * parse has succeeded, headers as they close.
 */
#include "license_xml.h"

#include <expat.h>

#include <cstring>
#include <memory>

namespace permatch::build {
namespace {

constexpr size_t kWrapColumn = 78;

size_t columns(std::string_view s) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so é counts as one column
  // although it has two bytes.
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Collects text with XML white-space rules: every run of white space is one space, dropped at
// line starts; blocks start paragraphs, <br/> ends a line.
class PlainText {
 public:
  // The pending flags outlive a call, since expat may deliver one run of text in pieces: "foo "
  // followed by " bar" still gives "foo bar".
  void text(std::string_view s) {
    for (char c : s) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        pending_space_ = true;
        continue;
      }
      if (pending_paragraph_) {
        // The last line may already be blank after two line breaks; then no second one is added.
        // The flag is set only when lines_ has content, so back is valid.
        if (!lines_.back().empty()) lines_.emplace_back();
        pending_paragraph_ = false;
      }
      if (pending_space_ && !line_.empty()) line_ += ' ';
      pending_space_ = false;
      line_ += c;
    }
  }
  void space() { pending_space_ = true; }
  // A <br/> ends the current line; one that comes right after another ends an empty line, the
  // blank line a licence file would show there.
  void line_break() {
    if (!line_.empty()) {
      end_line();
      return;
    }
    pending_space_ = false;
    // No blank line is added at the very start, after another blank one, or where a pending
    // paragraph will bring its own.
    if (!pending_paragraph_ && !lines_.empty() && !lines_.back().empty()) lines_.emplace_back();
  }
  void paragraph() {
    end_line();
    // Setting a flag instead of adding a line lets the end of one block and the start of the next
    // produce a single blank line.
    if (!lines_.empty()) pending_paragraph_ = true;
  }

  std::string finish() {
    end_line();
    while (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
    std::string out;
    for (const std::string& line : lines_) {
      out += line;
      out += '\n';
    }
    return out;
  }

 private:
  void end_line() {
    pending_space_ = false;
    if (line_.empty()) return;
    // Greedy word wrap; a word longer than a line stays whole.
    std::string current;
    size_t start = 0;
    // Words in line_ are separated by single spaces, with none at either end. The last word sets
    // start to size + 1, which ends the loop.
    while (start <= line_.size()) {
      size_t end = line_.find(' ', start);
      if (end == std::string::npos) end = line_.size();
      std::string_view word(line_.data() + start, end - start);
      // The 1 is the joining space: 70 columns plus a word of 7 make 78 and fit, a word of 8 moves
      // to the next line.
      if (!current.empty() && columns(current) + 1 + columns(word) > kWrapColumn) {
        lines_.push_back(std::move(current));
        // A moved-from string has unspecified content, so it is cleared before reuse.
        current.clear();
      }
      if (!current.empty()) current += ' ';
      current += word;
      start = end + 1;
    }
    if (!current.empty()) lines_.push_back(std::move(current));
    line_.clear();
  }

  std::vector<std::string> lines_;
  std::string line_;
  bool pending_space_ = false;
  bool pending_paragraph_ = false;
};

struct Parser {
  LicenseSource license;
  bool seen_license = false;
  int text_depth = 0;      // open <text> elements
  int header_depth = 0;    // open <standardLicenseHeader> elements
  int optional_depth = 0;  // open <optional> elements
  PlainText main;
  PlainText bare;  // the text without its <optional> blocks
  std::unique_ptr<PlainText> header;
  std::vector<bool> space_after;  // per open <alt> or <optional>: whether a space follows it

  // Applies f to each collector that is open now. A header inside the text feeds main and header
  // alike, and an optional block is withheld from bare only.
  template <class F>
  void each_active(F&& f) {
    if (text_depth > 0) {
      f(main);
      if (optional_depth == 0) f(bare);
    }
    if (header_depth > 0 && header) f(*header);
  }
};

const char* attribute(const XML_Char** attributes, const char* name) {
  // Expat passes names and values alternately, ended by a null pointer, hence the step of two.
  for (size_t i = 0; attributes[i] != nullptr; i += 2)
    if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
  return nullptr;
}

bool is_block(std::string_view name) {
  return name == "p" || name == "list" || name == "item" || name == "titleText" ||
         name == "copyrightText" || name == "standardLicenseHeader";
}

// The space an <alt> or <optional> puts before (first) or after (second) itself.
std::pair<bool, bool> spacing(const XML_Char** attributes) {
  const char* value = attribute(attributes, "spacing");
  // A missing attribute means before; a value other than before, after or both gives no space on
  // either side.
  std::string_view s = value == nullptr ? "before" : value;
  return {s == "before" || s == "both", s == "after" || s == "both"};
}

void XMLCALL on_start(void* data, const XML_Char* raw_name, const XML_Char** attributes) {
  auto& p = *static_cast<Parser*>(data);
  const std::string_view name = raw_name;
  if (name == "license" || name == "exception") {
    p.seen_license = true;
    p.license.exception = name == "exception";
    if (const char* id = attribute(attributes, "licenseId")) p.license.id = id;
    p.license.deprecated = attribute(attributes, "deprecatedVersion") != nullptr;
    return;
  }
  if (name == "text") {
    ++p.text_depth;
    return;
  }
  if (name == "standardLicenseHeader") {
    // Only the outermost header element opens a collector, and it must exist before the paragraph
    // call below reaches it.
    if (p.header_depth++ == 0) p.header = std::make_unique<PlainText>();
  }
  if (is_block(name)) {
    p.each_active([](PlainText& t) { t.paragraph(); });
  } else if (name == "br") {
    p.each_active([](PlainText& t) { t.line_break(); });
  } else if (name == "alt" || name == "optional") {
    // The space around an <optional> is also the space left where it is omitted.
    const auto [before, after] = spacing(attributes);
    // Sent before optional_depth rises, so bare receives this space too, unless an outer optional
    // is already open.
    if (before) p.each_active([](PlainText& t) { t.space(); });
    p.space_after.push_back(after);
    if (name == "optional") ++p.optional_depth;
  }
}

void XMLCALL on_end(void* data, const XML_Char* raw_name) {
  auto& p = *static_cast<Parser*>(data);
  const std::string_view name = raw_name;
  if (name == "text") {
    --p.text_depth;
    return;
  }
  if (is_block(name)) p.each_active([](PlainText& t) { t.paragraph(); });
  // Keeps the bullet's mark apart from the item text that follows it.
  if (name == "bullet") p.each_active([](PlainText& t) { t.space(); });
  // The paragraph call above still needed the header open, so the depth drops only now.
  if (name == "standardLicenseHeader" && --p.header_depth == 0 && p.header) {
    std::string text = p.header->finish();
    if (!text.empty()) p.license.headers.push_back(std::move(text));
    p.header.reset();
  }
  // Lowered before the trailing space is sent, so that bare gets that space as well.
  if (name == "optional" && p.optional_depth > 0) --p.optional_depth;
  if ((name == "alt" || name == "optional") && !p.space_after.empty()) {
    // Expat enforces matching tags, so the last flag pushed belongs to the element that closes
    // now.
    if (p.space_after.back()) p.each_active([](PlainText& t) { t.space(); });
    p.space_after.pop_back();
  }
}

void XMLCALL on_text(void* data, const XML_Char* s, int length) {
  auto& p = *static_cast<Parser*>(data);
  // Expat's text is not null-terminated, so the length must go with it.
  p.each_active([&](PlainText& t) { t.text(std::string_view(s, static_cast<size_t>(length))); });
}

}  // namespace

std::optional<LicenseSource> parse_license_xml(std::string_view xml, std::string& error) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (parser == nullptr) {
    error = "could not create an XML parser";
    return std::nullopt;
  }
  Parser state;
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, on_start, on_end);
  XML_SetCharacterDataHandler(parser, on_text);
  const bool ok =
      XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) != XML_STATUS_ERROR;
  if (!ok) {
    // The error code and line number live in the parser and must be read before it is freed.
    error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
            std::to_string(XML_GetCurrentLineNumber(parser));
  }
  XML_ParserFree(parser);
  if (!ok) return std::nullopt;
  // Well-formed XML is not enough: an exception element needs a licenseId too. Deprecated licences
  // and exceptions are still returned, with their flags set for the caller to filter.
  if (!state.seen_license || state.license.id.empty()) {
    error = "no licence element with a licenseId";
    return std::nullopt;
  }
  state.license.text = state.main.finish();
  state.license.text_without_optional = state.bare.finish();
  return std::move(state.license);
}

}  // namespace permatch::build
