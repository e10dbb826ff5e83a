// The License field: the manifest's licence, else the licences identified in the licence files
// of the work tree's top directory.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "model/info.h"
#include "model/package_manifest.h"
#include "util/result.h"

namespace rg {

// The load of the licence corpus, begun ahead of the field so that it overlaps other work. A
// default-made load runs on the thread that waits for it. A started load dropped unwaited (an
// error path) waits for its thread and drops the corpus: the load is one step of some 30 ms with
// no point to stop at, and a thread left running would build the corpus on into the process's
// exit, where the memory it uses is torn down. A started load's corpus, once waited for,
// is kept until the process ends (the latest one only), since freeing it piece by piece costs
// the run time that the process's end does not.
class CorpusLoad {
 public:
  CorpusLoad();
  // Begins the load on a thread of its own; where no thread can be had, the load runs when it
  // is waited for, as a default-made one.
  static CorpusLoad start();

  CorpusLoad(CorpusLoad&&) noexcept;
  CorpusLoad& operator=(CorpusLoad&&) noexcept;
  ~CorpusLoad();

 private:
  friend Result<LicenseInfo> identify_license(const std::filesystem::path& work_tree,
                                              const std::optional<PackageManifest>& manifest,
                                              CorpusLoad corpus);
  struct Thread;
  std::unique_ptr<Thread> thread_;  // null: the load has not begun
};

// The License field's value. The corpus's load is waited for first, also when the manifest
// names the licence. Fails with "Could not initialize the license detector: ..." or with the
// operating system's error when the top directory cannot be listed.
Result<LicenseInfo> identify_license(const std::filesystem::path& work_tree,
                                     const std::optional<PackageManifest>& manifest,
                                     CorpusLoad corpus = {});

}  // namespace rg
