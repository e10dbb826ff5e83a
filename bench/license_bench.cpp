// license_bench DIR [RUNS]: times the License field on DIR (corpus load included) and the corpus
// load alone, in-process, and prints the best and the median of RUNS runs of each.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/license.h"
#include "permatch/load_store.h"

namespace {

template <class F>
std::vector<double> time_runs(int runs, F&& f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const auto end = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

void print(const char* what, const std::vector<double>& ms) {
  std::printf("%-36s best %7.2f ms   median %7.2f ms\n", what, ms.front(), ms[ms.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: license_bench DIR [RUNS]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

  std::string text;
  const auto field = time_runs(runs, [&] {
    rg::Result<rg::LicenseInfo> result = rg::identify_license(dir, std::nullopt);
    if (!result.ok()) {
      std::fprintf(stderr, "%s\n", result.error().message().c_str());
      std::exit(1);
    }
    text = result->license;
  });
  const auto load = time_runs(runs, [] {
    if (!permatch::load_license_store().ok()) std::exit(1);
  });
  std::printf("License field text: \"%s\"\n", text.c_str());
  print("License field, corpus load included", field);
  print("corpus load alone", load);
  return 0;
}
