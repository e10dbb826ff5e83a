// The ignore-file parser and matcher on any text, against the rule that the last matching line
// decides: each line parsed as a file of its own must give the verdict the whole file gives,
// which checks the exact-name and exact-path indexes against the plain rule-by-rule reading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cotal/ignore.h"
#include "fuzz_support.h"

namespace {

using rg::fuzz::split;

using cotal::IgnoreFile;
using Verdict = cotal::IgnoreVerdict;

std::string_view last_component(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Layout: the ignore file, a zero byte, then paths separated by zero bytes; a path ending in
  // "/" is a folder.
  const std::string_view input = rg::fuzz::as_text(data, size);
  const size_t end = input.find('\0');
  const std::string_view text = input.substr(0, end);
  std::vector<std::string_view> paths;
  if (end != std::string_view::npos) paths = split(input.substr(end + 1), '\0');

  const IgnoreFile file = IgnoreFile::parse(text);
  const bool small = text.size() <= 512;
  std::vector<IgnoreFile> lines;
  if (small) {
    // A byte-order mark is skipped only at the start of a file: a later line parsed alone gets
    // an empty line before it, so its mark stays part of its pattern.
    bool first = true;
    for (std::string_view line : split(text, '\n')) {
      lines.push_back(IgnoreFile::parse(first ? std::string(line) : "\n" + std::string(line)));
      first = false;
    }
  }

  for (std::string_view path : paths) {
    const bool is_dir = !path.empty() && path.back() == '/';
    if (is_dir) path.remove_suffix(1);
    if (path.empty() || path.front() == '/') continue;
    const std::string_view name = last_component(path);
    const Verdict whole = file.match(path, name, is_dir);
    if (!small) continue;
    Verdict last = Verdict::None;
    for (const IgnoreFile& line : lines)
      if (Verdict v = line.match(path, name, is_dir); v != Verdict::None) last = v;
    rg::fuzz::check(whole == last, "the last matching line decides");
  }
  return 0;
}
