#include "data/license.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "data/license_files.h"
#include "permatch/load_store.h"
#include "util/worker_thread.h"

namespace rg {

namespace {
using LoadedCorpus = permatch::Expected<permatch::Store>;
}  // namespace

struct CorpusLoad::Thread {
  WorkerThread<LoadedCorpus> worker;
};

namespace {

// The corpus of the latest begun load, kept until the process ends, which releases it at once.
// Freeing its 8 MB block by block on the waiting thread made a run on a one-commit repository
// 2-3 ms longer (48.3 against 46.1 ms; each block unmapped flushes the address translations of
// every CPU running a thread of the process). Reachable from here, it is no leak.
std::atomic<LoadedCorpus*> kept_corpus{nullptr};

void keep_until_exit(LoadedCorpus corpus) {
  delete kept_corpus.exchange(new LoadedCorpus(std::move(corpus)));
}

Result<LicenseInfo> license_with(const permatch::Store& store,
                                 const std::filesystem::path& work_tree,
                                 const std::optional<PackageManifest>& manifest) {
  if (manifest && manifest->license && !manifest->license->empty())
    return LicenseInfo{*manifest->license};

  RG_TRY(DirectoryListing listing, list_directory_sorted(work_tree));
  std::vector<std::string> names;
  while (std::optional<std::string> name = next_license_file_match(listing, store))
    names.push_back(std::move(*name));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());

  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  return LicenseInfo{std::move(text)};
}

}  // namespace

CorpusLoad::CorpusLoad() = default;
CorpusLoad::CorpusLoad(CorpusLoad&&) noexcept = default;
CorpusLoad& CorpusLoad::operator=(CorpusLoad&&) noexcept = default;
CorpusLoad::~CorpusLoad() = default;

CorpusLoad CorpusLoad::start() {
  CorpusLoad load;
  Result<WorkerThread<LoadedCorpus>> worker =
      WorkerThread<LoadedCorpus>::start(permatch::load_license_store);
  if (worker.ok()) load.thread_ = std::make_unique<Thread>(Thread{std::move(worker).value()});
  return load;
}

Result<LicenseInfo> identify_license(const std::filesystem::path& work_tree,
                                     const std::optional<PackageManifest>& manifest,
                                     CorpusLoad corpus) {
  // Waited for before anything else, also when the manifest names the licence: a damaged corpus
  // shows on every run with the field enabled. A load that ended by an exception (memory ran
  // out) runs again here, so that its failure is the one a load here would have had.
  std::optional<LoadedCorpus> loaded;
  const bool begun = corpus.thread_ != nullptr;
  if (begun) loaded = corpus.thread_->worker.join();
  if (!loaded) loaded.emplace(permatch::load_license_store());
  LoadedCorpus& store = *loaded;
  if (!store.ok()) return Error(store.message());
  Result<LicenseInfo> info = license_with(store.value(), work_tree, manifest);
  if (begun) keep_until_exit(std::move(store));
  return info;
}

}  // namespace rg
