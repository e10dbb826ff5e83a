// The configuration file's reader on any text: comment and trailing-comma blanking, then the
// typed reader and the value checks, as a run reads the file. Blanking keeps every byte's line
// and column, so it never changes the text's length or its line feeds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/config.h"
#include "cli/config_file.h"
#include "fuzz_support.h"
#include "strictjson/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rg::fuzz::check;
  const std::string original(rg::fuzz::as_text(data, size));
  std::string text = original;
  const rg::Status stripped = rg::strip_json_comments(text);
  check(text.size() == original.size(), "blanking keeps the length");
  for (size_t i = 0; i < text.size(); ++i)
    check((text[i] == '\n') == (original[i] == '\n'), "blanking keeps the line feeds");
  if (!stripped.ok()) return 0;

  strictjson::Reader reader(text, rg::kConfigNestingLimit);
  rg::Result<rg::Config> config = rg::Config::from_json(reader);
  if (config.ok()) {
    (void)config->validate();
    check(*config == *config, "a record equals itself");
  } else {
    check(!config.error().message().empty(), "error has a message");
  }
  return 0;
}
