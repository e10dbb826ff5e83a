// permatch-identify: identifies licence texts against the built-in corpus.
//   permatch-identify --ids          every identifier of the corpus: "key" or "key<TAB>alias"
//   permatch-identify FILE...        per file: "FILE<TAB>best key<TAB>score" ("-" when no text)

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "permatch/load_store.h"

int main(int argc, char** argv) {
  auto store = permatch::load_license_store();
  if (!store.ok()) {
    std::fprintf(stderr, "%s\n", store.message().c_str());
    return 1;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--ids") {
    for (const auto& [name, entry] : store.value().licenses) {
      std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
      for (const std::string& alias : entry.aliases)
        std::printf("%.*s\t%s\n", static_cast<int>(name.size()), name.data(), alias.c_str());
    }
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    auto query = permatch::TextData::from_text(content.str());
    auto best = query ? permatch::analyze(store.value(), *query) : std::nullopt;
    if (!best) {
      std::printf("%s\t-\t0\n", argv[i]);
      continue;
    }
    std::printf("%s\t%.*s\t%.6f\n", argv[i], static_cast<int>(best->name.size()), best->name.data(),
                static_cast<double>(best->score));
  }
  return 0;
}
