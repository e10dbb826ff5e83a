// The check-in attribute reader on any attribute file: parsed as a blob of the index (the top
// folder's `.gitattributes`) or as a file (info/attributes), then asked about paths, under
// core.ignoreCase or not. Besides crashes, hangs and runaway memory: a line naming a path
// literally, added last, decides that path, whatever came before it.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/state/checkin_attributes.h"
#include "fuzz_support.h"

namespace {

using rg::fuzz::split;

using namespace rg::git;

// A pattern in C-style quotes that is the path itself: only bytes without a glob meaning.
std::optional<std::string> literal_line(std::string_view path) {
  if (path.empty() || path.size() > 200 || path.front() == '/' || path.back() == '/' ||
      path.front() == '!' || path.starts_with("[attr]") ||
      path.find("//") != std::string_view::npos ||
      path.find_first_of("*?[\\\n") != std::string_view::npos)
    return std::nullopt;
  std::string line = "\"";
  for (char c : path) {
    if (c == '"') {
      line += "\\\"";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      const unsigned char u = static_cast<unsigned char>(c);
      line += {'\\', char('0' + (u >> 6)), char('0' + ((u >> 3) & 7)), char('0' + (u & 7))};
    } else {
      line += c;
    }
  }
  return line + "\" -text -ident -crlf !eol !working-tree-encoding\n";
}

IndexFile index_with(std::string_view path) {
  IndexFile index;
  IndexEntry entry;
  entry.path = index.paths.keep(path);
  entry.mode = 0100644;
  index.entries.push_back(entry);
  return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Layout: a flags byte (1: core.ignoreCase, 2: read as a file), the attribute file, a zero
  // byte, then paths separated by zero bytes.
  std::string_view input = rg::fuzz::as_text(data, size);
  if (input.empty()) return 0;
  const bool ignore_case = input[0] & 1;
  const bool as_file = input[0] & 2;
  input.remove_prefix(1);
  const size_t end = input.find('\0');
  std::string text(input.substr(0, end));
  std::vector<std::string_view> paths;
  if (end != std::string_view::npos) paths = split(input.substr(end + 1), '\0');

  std::vector<std::string> checked;  // paths whose literal line is added last
  std::string rules = text;
  for (std::string_view path : paths)
    if (std::optional<std::string> line = literal_line(path)) {
      if (!rules.empty() && rules.back() != '\n') rules += '\n';
      rules += *line;
      checked.emplace_back(path);
    }

  for (const std::string* file : {&text, &rules}) {
    AttributeSources sources;
    sources.work_tree = (rg::fuzz::scratch_folder() / "no-tree").string();
    sources.ignore_case = ignore_case;
    const IndexFile index = index_with(".gitattributes");
    if (as_file) {
      const std::filesystem::path info = rg::fuzz::scratch_folder() / "attributes";
      std::ofstream(info, std::ios::binary | std::ios::trunc) << *file;
      sources.info = info.string();
    } else {
      sources.index = &index;
      sources.read_blob = [file](const ObjectId&) -> std::optional<BlobText> {
        return BlobText{nullptr, *file};
      };
    }
    const CheckinAttributes attributes(std::move(sources));
    for (std::string_view path : paths) {
      if (path.empty() || path.front() == '/' || path.back() == '/') continue;
      const CheckinDecision first = attributes.decide(path);
      const CheckinDecision again = attributes.decide(path);
      rg::fuzz::check(first.end_of_line == again.end_of_line && first.ident == again.ident &&
                          first.encoding == again.encoding,
                      "a path decided twice gets one decision");
    }
    if (file != &rules) continue;
    for (const std::string& path : checked) {
      const CheckinDecision d = attributes.decide(path);
      rg::fuzz::check(d.end_of_line == EndOfLine::Binary && !d.ident && d.encoding.empty() &&
                          !d.encoding_invalid,
                      "the last line naming a path decides it");
    }
  }
  return 0;
}
