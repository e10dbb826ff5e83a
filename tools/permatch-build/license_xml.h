// One licence of the licence list's XML source, turned into plain text as licence files are
// written: paragraphs separated by an empty line, lines wrapped at about 78 columns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace permatch::build {

struct LicenseSource {
  std::string id;
  bool deprecated = false;
  bool exception = false;
  std::string text;                   // the <text> element as plain text
  std::string text_without_optional;  // the same with every <optional> block left out
  std::vector<std::string> headers;   // each <standardLicenseHeader> as plain text
};

// Parses one XML document. None with `error` set when the XML is not well-formed or holds no
// licence.
std::optional<LicenseSource> parse_license_xml(std::string_view xml, std::string& error);

}  // namespace permatch::build
