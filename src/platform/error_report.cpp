/*
 * Flattens an error's chain of messages, outermost first, into one printable text.
 */
#include "platform/error_report.h"

#include <fmt/format.h>

namespace rg {

std::string error_report(const Error& error) {
  const std::vector<std::string>& chain = error.chain();
  std::string out = "Error: " + chain.front();
  if (chain.size() > 1) {
    out += "\n\nCaused by:";
    // The chain includes the outermost message, so several causes means at least three entries.
    const bool several = chain.size() > 2;
    // Seven is the number's field of five plus the two characters of ": ".
    const std::string continuation = "\n" + std::string(several ? 7 : 4, ' ');
    for (size_t i = 1; i < chain.size(); ++i) {
      out += several ? fmt::format("\n{:>5}: ", i - 1) : "\n    ";
      for (char c : chain[i]) {
        if (c == '\n') {
          out += continuation;
        } else {
          out += c;
        }
      }
    }
  }
  out += '\n';
  return out;
}

}  // namespace rg
