#include "data/license.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "data/license_files.h"
#include "store/load_store.h"
#include "util/worker_thread.h"

namespace rg {

struct CorpusLoad::Thread {
  WorkerThread<permatch::Expected<permatch::Store>> worker;
};

CorpusLoad::CorpusLoad() = default;
CorpusLoad::CorpusLoad(CorpusLoad&&) noexcept = default;
CorpusLoad& CorpusLoad::operator=(CorpusLoad&&) noexcept = default;
CorpusLoad::~CorpusLoad() = default;

CorpusLoad CorpusLoad::start() {
  CorpusLoad load;
  Result<WorkerThread<permatch::Expected<permatch::Store>>> worker =
      WorkerThread<permatch::Expected<permatch::Store>>::start(permatch::load_license_store);
  if (worker.ok()) load.thread_ = std::make_unique<Thread>(Thread{std::move(worker).value()});
  return load;
}

Result<LicenseInfo> identify_license(const std::filesystem::path& work_tree,
                                     const std::optional<PackageManifest>& manifest,
                                     CorpusLoad corpus) {
  // Waited for before anything else, also when the manifest names the licence: a damaged corpus
  // shows on every run with the field enabled. A load that ended by an exception (memory ran
  // out) runs again here, so that its failure is the one a load here would have had.
  std::optional<permatch::Expected<permatch::Store>> loaded;
  if (corpus.thread_) loaded = corpus.thread_->worker.join();
  if (!loaded) loaded.emplace(permatch::load_license_store());
  permatch::Expected<permatch::Store>& store = *loaded;
  if (!store.ok()) return Error(store.message());

  if (manifest && manifest->license && !manifest->license->empty())
    return LicenseInfo{*manifest->license};

  RG_TRY(DirectoryListing listing, list_directory_sorted(work_tree));
  std::vector<std::string> names;
  while (std::optional<std::string> name = next_license_file_match(listing, store.value()))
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

}  // namespace rg
