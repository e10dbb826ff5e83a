// Runs the whole info assembly of one repository without the language statistics, for
// bench/assembly to time against the history collection alone: `assembly_bench REPO`.
#include <cstdio>

#include "data/assembly.h"
#include "model/run_options.h"
#include "platform/environment.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: assembly_bench REPO\n");
    return 2;
  }
  rg::InfoOptions options;
  options.input = argv[1];
  const rg::ProcessEnvironment env;
  rg::AssemblyServices services = rg::default_services(env);
  services.language_stats = [](rg::LanguageStatsRequest) {
    return std::optional<rg::LanguageLines>();
  };
  rg::Result<rg::Info> info = rg::assemble_info(options, services);
  if (!info.ok()) {
    for (const std::string& line : info.error().chain()) std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
  }
  std::printf("fields %zu\n", info->info_fields.size());
  return 0;
}
