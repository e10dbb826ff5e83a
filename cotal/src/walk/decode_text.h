// Decoding a file's bytes into the text that is counted.
#pragma once

#include <string>
#include <string_view>

namespace cotal {

// The text of a file's bytes: a UTF-8 byte-order mark is dropped, UTF-16 (either order, by its
// mark) is transcoded to UTF-8 with U+FFFD for malformed units; anything else is kept as it is.
// `scratch` holds the transcoded text when one is needed.
std::string_view decode_text(std::string_view bytes, std::string& scratch);

}  // namespace cotal
