// Test helpers: LineCounts written compactly and shown as text, so a mismatch reads plainly.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cotal/cotal.h"

namespace cotal::test {

inline LineCounts counts(std::uint64_t blank, std::uint64_t code, std::uint64_t comment,
                         std::vector<EmbeddedCounts> embedded = {}) {
  LineCounts out;
  out.blank_lines = blank;
  out.code_lines = code;
  out.comment_lines = comment;
  out.embedded = std::move(embedded);
  return out;
}

// "blank 1, code 2, comment 0 {JavaScript: blank 0, code 1, comment 0}"
inline std::string show(const LineCounts& c) {
  std::string out = "blank " + std::to_string(c.blank_lines) + ", code " +
                    std::to_string(c.code_lines) + ", comment " + std::to_string(c.comment_lines);
  if (!c.embedded.empty()) {
    out += " {";
    for (std::size_t i = 0; i < c.embedded.size(); ++i) {
      if (i > 0) out += "; ";
      out += std::string(value_name(c.embedded[i].language)) + ": " + show(c.embedded[i].counts);
    }
    out += "}";
  }
  return out;
}

}  // namespace cotal::test
