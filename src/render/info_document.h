// The Info as one JSON or YAML document for other programs.
#pragma once

#include <string>

#include "model/info.h"
#include "util/result.h"
#include "util/writer.h"

namespace rg {

// The pretty-printed JSON text, without a final line break.
std::string json_document(const Info& info);
// The YAML text, ending with one line break; fails on text that is not valid UTF-8.
Result<std::string> yaml_document(const Info& info);

// Build the document, then write it in one piece; nothing is written when building fails.
Status write_json_document(const Info& info, Writer& out);
Status write_yaml_document(const Info& info, Writer& out);

}  // namespace rg
