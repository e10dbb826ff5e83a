#include "data/state/pending.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <git2/sys/repository.h>
#include <strings.h>
#include <sys/stat.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_invoke.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/history/repository.h"
#include "data/objects/config_snapshot.h"
#include "data/objects/file_mode.h"
#include "data/state/checkin_attributes.h"
#include "data/state/checkin_conversion.h"
#include "data/state/index_file.h"
#include "data/state/submodules.h"
#include "data/state/worktree_compare.h"
#include "fileio/file.h"
#include "util/digest.h"
#include "util/file_read.h"
#include "util/worker_pool.h"

namespace rg::git {
namespace {

namespace fs = std::filesystem;

// Tracked files per thread of the pool for the comparison and the untracked walk: each file is
// an lstat (and at times a hash), a few microseconds, against some 50 for starting a thread.
constexpr size_t kEntriesPerThread = 512;

// The repository's configuration, with the work tree's own `config.worktree` over it when the
// `worktreeConfig` extension is on (the library does not read that file; `git sparse-checkout`
// writes its settings there).
struct Settings {
  ConfigSnapshot repo;
  std::optional<ConfigSnapshot> worktree;

  static Result<Settings> of(git_repository* repo_handle) {
    RG_TRY(ConfigSnapshot repo, ConfigSnapshot::of(repo_handle));
    Settings settings{std::move(repo), std::nullopt};
    if (settings.repo.get_bool("extensions.worktreeconfig").value_or(false)) {
      const fs::path file = fs::path(git_repository_path(repo_handle)) / "config.worktree";
      struct stat st;
      if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        Result<ConfigSnapshot> own = ConfigSnapshot::of_file(file);
        if (own.ok()) settings.worktree = std::move(*own);
      }
    }
    return settings;
  }

  std::optional<std::string> get(const std::string& key) const {
    if (worktree)
      if (std::optional<std::string> value = worktree->get(key)) return value;
    return repo.get(key);
  }
  bool flag(const char* key, bool fallback) const {
    if (worktree)
      if (std::optional<bool> value = worktree->get_bool(key)) return *value;
    // Unset, or not a boolean: git's default, as the lenient open does.
    return repo.get_bool(key).value_or(fallback);
  }
};

// Starts `digest` with a blob's header: "blob", its size in decimal and a NUL.
void start_blob(Sha1& digest, uint64_t size) {
  const std::string header = fmt::format("blob {}", size);
  digest.update(std::string_view(header.c_str(), header.size() + 1));
}

ObjectId finish_id(Sha1& digest) {
  const Sha1Digest digits = digest.finish();
  ObjectId id;
  std::copy(digits.begin(), digits.end(), id.bytes.begin());
  return id;
}

// A work-tree file: its name in the folder open as `folder`, and its path for messages.
struct WorkFile {
  int folder;
  const char* name;
  std::string_view relative;
};

// The blob id of the regular file `at` as it is stored when no conversion applies. None when
// `stop_at_cr` and the content holds a carriage return, which a conversion may change. Opened
// without following a link and without blocking: anything but a regular file is an error, as
// is a file whose size changes while it is read.
Result<std::optional<ObjectId>> hash_as_is(const WorkFile& at, bool stop_at_cr) {
  fileio::Outcome<fileio::File> file =
      fileio::open_regular_at(at.folder, at.name, fileio::Links::Refuse);
  if (!file.ok()) return file_error(file.failure());
  const struct stat& st = file->status();
  Sha1 digest;
  start_blob(digest, uint64_t(st.st_size));
  char buffer[65536];
  uint64_t total = 0;
  // One byte past the size is enough to tell a file that grows: it is never read to its end.
  while (total <= uint64_t(st.st_size)) {
    const fileio::Outcome<size_t> n = fileio::read_into(*file, buffer, sizeof buffer);
    if (!n.ok()) return file_error(n.failure());
    if (*n == 0) break;
    const std::string_view piece(buffer, *n);
    if (stop_at_cr && piece.find('\r') != std::string_view::npos) return std::optional<ObjectId>();
    digest.update(piece);
    total += uint64_t(*n);
  }
  if (total != uint64_t(st.st_size))
    return Error(fmt::format("'{}' changed while it was read", at.relative));
  return std::optional<ObjectId>(finish_id(digest));
}

// The bytes of the regular file `at` (a link is not followed), or an error; a file whose size
// changes while it is read is an error too.
Result<std::string> read_work_file(const WorkFile& at) {
  fileio::Outcome<fileio::File> file =
      fileio::open_regular_at(at.folder, at.name, fileio::Links::Refuse);
  if (!file.ok()) return file_error(file.failure());
  const uint64_t size = uint64_t(file->status().st_size);
  fileio::Outcome<std::string> read = fileio::read_all(*file, fileio::Extent::ReportedSize);
  if (!read.ok()) return file_error(read.failure());
  std::string text = std::move(read).value_or_none().value_or(std::string());
  if (text.size() != size) return Error(fmt::format("'{}' changed while it was read", at.relative));
  return text;
}

ObjectId blob_id(std::string_view content) {
  Sha1 digest;
  start_blob(digest, content.size());
  digest.update(content);
  return finish_id(digest);
}

// Hashes work-tree files as `git add` would store them, from many threads at once, converted
// by our own reading of the attributes (a filter driver named there is never run). Content
// that no conversion can change is hashed as it is read.
class Hasher {
 public:
  Hasher(git_repository* repo, const fs::path& work_tree, const ConfigSnapshot& config,
         const IndexFile& index, AutoCrlf autocrlf, bool ignore_case)
      : repo_(repo),
        work_tree_(work_tree),
        index_(index),
        autocrlf_(autocrlf),
        attributes_(sources(config, ignore_case)) {}

  Result<ObjectId> operator()(std::string_view relative, uint32_t index_mode) const {
    const size_t slash = relative.rfind('/');
    Folder& folder = folders_.local();
    RG_TRY_STATUS(folder.open(work_tree_.native(),
                              slash == std::string_view::npos ? "" : relative.substr(0, slash)));
    folder.name.assign(relative.substr(slash == std::string_view::npos ? 0 : slash + 1));
    const WorkFile at{folder.fd, folder.name.c_str(), relative};
    if (mode_type(index_mode) == kModeLink) {
      std::string target(4096, '\0');
      const ssize_t n = ::readlinkat(at.folder, at.name, target.data(), target.size());
      if (n < 0) return os_error(errno);
      return blob_id(std::string_view(target.data(), size_t(n)));
    }
    const CheckinConversion conversion =
        checkin_conversion(attributes_.decide(relative), autocrlf_);
    if (conversion.refused) return Error("true/false are no valid working-tree-encodings");
    if (conversion.stores_as_is() || (!conversion.ident && conversion.encoding.empty())) {
      // Without CR the end-of-line conversion leaves the content as it is.
      RG_TRY(std::optional<ObjectId> id, hash_as_is(at, !conversion.stores_as_is()));
      if (id) return *id;
    }
    RG_TRY(std::string content, read_work_file(at));
    content = convert_for_checkin(std::move(content), conversion,
                                  [&] { return index_has_crlf(relative); });
    return blob_id(content);
  }

 private:
  AttributeSources sources(const ConfigSnapshot& config, bool ignore_case) const {
    AttributeSources out;
    // The user's and the system's files, found as the library finds them.
    for (const fs::path& folder : ConfigSnapshot::search_folders(GIT_CONFIG_LEVEL_SYSTEM))
      out.system_and_user.push_back((folder / "gitattributes").string());
    if (std::optional<std::string> file =
            config.get_path("core.attributesfile", ConfigSnapshot::library_home()))
      out.system_and_user.push_back(*file);
    else
      for (const fs::path& folder : ConfigSnapshot::search_folders(GIT_CONFIG_LEVEL_XDG))
        out.system_and_user.push_back((folder / "attributes").string());
    out.info = (fs::path(git_repository_commondir(repo_)) / "info/attributes").string();
    out.work_tree = work_tree_.string();
    out.index = &index_;
    out.read_blob = [this](const ObjectId& id) { return read_blob(id); };
    out.ignore_case = ignore_case;
    return out;
  }

  std::optional<BlobText> read_blob(const ObjectId& id) const {
    Result<git_repository*> repo = thread_repository();
    if (!repo.ok()) return std::nullopt;
    git_blob* raw = nullptr;
    const git_oid oid = id.oid();
    if (git_blob_lookup(&raw, *repo, &oid) < 0) {
      git_error_clear();
      return std::nullopt;
    }
    // The blob's own buffer, kept as long as its reader needs it: no copy of a large file.
    std::shared_ptr<const git_blob> blob(
        raw, [](const git_blob* b) { git_blob_free(const_cast<git_blob*>(b)); });
    const std::string_view bytes(static_cast<const char*>(git_blob_rawcontent(raw)),
                                 size_t(git_blob_rawsize(raw)));
    return BlobText{std::move(blob), bytes};
  }

  // Whether the index's blob for the path is text with CRLF, which text=auto leaves as it is.
  bool index_has_crlf(std::string_view relative) const {
    const IndexEntry* chosen = blob_entry(index_, relative);
    if (chosen == nullptr) return false;
    std::optional<BlobText> blob = read_blob(chosen->id);
    return blob && holds_crlf_text(blob->bytes);
  }

  // The folder of the last file a thread hashed, kept open: files come in index order, and
  // opening each by its whole path walked every folder of the work tree's own path again (a
  // tenth of the processor time of 1,000,000 racy files).
  struct Folder {
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
      if (fd >= 0) ::close(fd);
    }
    Status open(const std::string& work_tree, std::string_view folder) {
      if (fd >= 0 && rel == folder) return Status();
      if (fd >= 0) ::close(fd);
      rel.assign(folder);
      const std::string path = folder.empty() ? work_tree : work_tree + "/" + rel;
      fd = ::open(path.c_str(),
                  O_PATH | O_DIRECTORY | O_CLOEXEC | (folder.empty() ? 0 : O_NOFOLLOW));
      if (fd < 0) return os_error(errno);
      return Status();
    }
    std::string rel;
    int fd = -1;
    std::string name;  // the file's name in it, as the last hash left it
  };

  // A library handle of the calling thread's own: handles are not shared between threads.
  Result<git_repository*> thread_repository() const {
    Ptr<git_repository>& handle = handles_.local();
    if (!handle) {
      RG_TRY(handle, clone_handle(repo_));
    }
    return handle.get();
  }

  git_repository* repo_;
  fs::path work_tree_;
  const IndexFile& index_;
  AutoCrlf autocrlf_;
  // Before the attributes, whose index-only files are blobs read through them.
  mutable tbb::enumerable_thread_specific<Ptr<git_repository>> handles_;
  mutable tbb::enumerable_thread_specific<Folder> folders_;
  CheckinAttributes attributes_;
};

// The repositories a comparison is inside, innermost first, each by its git folder: a
// submodule may name any git folder and any work tree, even one it is already inside.
struct Enclosing {
  std::string git_dir;  // canonical where it can be resolved
  const Enclosing* outer = nullptr;
  size_t depth = 1;  // the top repository's is 1

  static std::string git_dir_of(git_repository* repo) {
    std::error_code error;
    const fs::path path = fs::canonical(git_repository_path(repo), error);
    return error ? fs::path(git_repository_path(repo)).parent_path().string() : path.string();
  }
  bool holds(const std::string& dir) const {
    for (const Enclosing* at = this; at != nullptr; at = at->outer)
      if (at->git_dir == dir) return true;
    return false;
  }
};

Result<PendingInfo> count_in(git_repository* repo, const std::optional<std::string>& excludes_file,
                             std::optional<UntrackedMode> forced_mode, IndexRead read,
                             const Enclosing* outer);

// A submodule differs when its HEAD is not the recorded commit or, unless ignored, when its own
// work tree has changes (untracked files included unless ignored), as git status reports it.
bool submodule_changed(const fs::path& folder, const ObjectId& recorded, SubmoduleIgnore ignore,
                       const std::optional<std::string>& excludes_file, const Enclosing& inside) {
  if (ignore == SubmoduleIgnore::All) return false;
  git_repository* raw = nullptr;
  if (git_repository_open_ext(&raw, folder.c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) < 0) {
    git_error_clear();  // not checked out: nothing to compare, as git
    return false;
  }
  Ptr<git_repository> sub(raw);
  git_oid head;
  if (git_reference_name_to_id(&head, sub.get(), "HEAD") == 0) {
    if (ObjectId::from(head) != recorded) return true;
  } else {
    git_error_clear();
  }
  if (ignore == SubmoduleIgnore::Dirty) return false;
  std::optional<UntrackedMode> mode;
  if (ignore == SubmoduleIgnore::Untracked) mode = UntrackedMode::None;
  // One that leads back into a repository being compared, or lies deeper than we follow,
  // cannot be compared.
  if (inside.depth >= kMaxSubmoduleNesting || inside.holds(Enclosing::git_dir_of(sub.get())))
    return true;
  IndexRead index = read_repository_index(sub.get());
  // What its own index stages is a change of its work tree, for the superproject.
  if (index.ok()) {
    const IndexFile none;
    if (index_differs_from_head(sub.get(), *index ? **index : none)) return true;
  }
  Result<PendingInfo> changes = count_in(sub.get(), excludes_file, mode, std::move(index), &inside);
  // A submodule that cannot be compared counts as changed: git reports it as modified too.
  if (!changes.ok()) return true;
  return changes->added + changes->deleted + changes->modified != 0;
}

// The texts of the ignore files git reads from the index, by folder: skip-worktree entries
// whose work-tree file is no regular file, in a folder that is present (only those are walked).
// `present_not_skipped`: a sparse checkout, where git takes the skip-worktree mark off every
// entry whose path is present in any form (a link included).
std::map<std::string, std::string, std::less<>> skipped_ignore_files(git_repository* repo,
                                                                     const fs::path& work_tree,
                                                                     const IndexFile& index,
                                                                     bool present_not_skipped) {
  constexpr std::string_view kName = ".gitignore";
  std::map<std::string, std::string, std::less<>> files;
  for (const IndexEntry& entry : index.entries) {
    if (entry.stage != 0 || !entry.skip_worktree || !entry.path.ends_with(kName)) continue;
    const std::string_view folder = entry.path.substr(0, entry.path.size() - kName.size());
    if (!folder.empty() && folder.back() != '/') continue;
    struct stat st;
    const fs::path full = work_tree / entry.path;
    if (::lstat(full.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || present_not_skipped)) continue;
    if (::stat(full.parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    git_blob* raw = nullptr;
    const git_oid id = entry.id.oid();
    if (git_blob_lookup(&raw, repo, &id) < 0) {
      git_error_clear();  // as git, a copy that cannot be read gives no rules
      continue;
    }
    Ptr<git_blob> blob(raw);
    files.emplace(folder.empty() ? std::string() : std::string(folder.substr(0, folder.size() - 1)),
                  std::string(static_cast<const char*>(git_blob_rawcontent(raw)),
                              size_t(git_blob_rawsize(raw))));
  }
  return files;
}

// Every path of the index for the untracked walk, sorted as the index sorts them.
std::vector<std::string_view> tracked_paths(const IndexFile& index) {
  std::vector<std::string_view> paths;
  paths.reserve(index.entries.size());
  for (const IndexEntry& entry : index.entries) paths.push_back(entry.path);
  return paths;
}

Result<PendingInfo> count_in(git_repository* repo, const std::optional<std::string>& excludes_file,
                             std::optional<UntrackedMode> forced_mode, IndexRead read,
                             const Enclosing* outer) {
  const Enclosing self{Enclosing::git_dir_of(repo), outer, outer == nullptr ? 1 : outer->depth + 1};
  RG_TRY(Settings config, Settings::of(repo));
  const UntrackedMode mode =
      forced_mode ? *forced_mode : untracked_mode(config.get("status.showuntrackedfiles"));
  const char* work_dir = git_repository_workdir(repo);
  if (work_dir == nullptr) return Error("cannot compare a repository without a work tree");
  fs::path work_tree(work_dir);
  if (!work_tree.has_filename()) work_tree = work_tree.parent_path();  // the trailing "/"

  CompareSettings settings;
  settings.trust_executable_bit = config.flag("core.filemode", true);
  settings.trust_ctime = config.flag("core.trustctime", true);
  settings.minimal_stat = config.get("core.checkstat") == "minimal";
  settings.compare_present_skipped = config.flag("core.sparsecheckout", false) &&
                                     !config.flag("sparse.expectfilesoutsideofpatterns", false);
  settings.symlinks = config.flag("core.symlinks", true);

  if (!read.ok()) return std::move(read).error();
  IndexFile index = *read ? std::move(**read) : IndexFile{};
  // Only folders that exist can hold files: a sparse directory is opened where its folder is a
  // real folder of the work tree (a link is not followed), and so on down. There git knows
  // every file it holds, for the untracked walk, and compares present skipped files (where
  // `compare_present_skipped`). Its tree may name one subtree many times; the folders on disk
  // bound what is listed.
  {
    const std::string root = (work_tree / "").string();
    std::string full;
    const auto present = [&](std::string_view folder) {
      full.assign(root).append(folder);
      full.pop_back();  // the trailing "/"
      struct stat st;
      return ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    RG_TRY_STATUS(expand_sparse_directories(index, repo, present));
  }

  AutoCrlf autocrlf = AutoCrlf::False;
  if (std::optional<std::string> value = config.get("core.autocrlf");
      value && ::strcasecmp(value->c_str(), "input") == 0)
    autocrlf = AutoCrlf::Input;
  else if (config.flag("core.autocrlf", false))
    autocrlf = AutoCrlf::True;
  const bool ignore_case = config.flag("core.ignorecase", false);
  Hasher hasher(repo, work_tree, config.repo, index, autocrlf, ignore_case);
  // Read when the first submodule is met, as git reads `.gitmodules` (from the index or HEAD
  // when the work tree lacks it, which is most repositories).
  std::optional<std::map<std::string, SubmoduleIgnore, std::less<>>> rules;
  std::optional<SubmoduleIgnore> default_rule;
  if (std::optional<std::string> value = config.get("diff.ignoresubmodules"))
    default_rule = parse_ignore(*value);
  CompareServices services;
  services.hash = [&](std::string_view relative, uint32_t mode) { return hasher(relative, mode); };
  services.submodule_changed = [&](std::string_view relative, const ObjectId& recorded) {
    // The submodule's own setting replaces everything else, as in git: even "none" with
    // untracked files left out of the summary counts the untracked files inside it.
    SubmoduleIgnore ignore;
    if (!rules) rules = submodule_rules(repo, work_tree, config.repo, index);
    if (auto rule = rules->find(relative); rule != rules->end()) {
      ignore = rule->second;
    } else {
      ignore = default_rule.value_or(SubmoduleIgnore::None);
      // Without untracked files in the summary, none inside a submodule count either.
      if (mode == UntrackedMode::None && ignore == SubmoduleIgnore::None)
        ignore = SubmoduleIgnore::Untracked;
    }
    return submodule_changed(work_tree / relative, recorded, ignore, excludes_file, self);
  };
  // The two sides share nothing but the index: the untracked walk runs beside the comparison.
  TrackedChanges changes;
  uint64_t added = 0;
  const std::vector<std::string_view> tracked = tracked_paths(index);
  UntrackedRequest request;
  request.work_tree = work_tree.string();
  request.tracked = tracked;
  request.info_exclude = (fs::path(git_repository_commondir(repo)) / "info/exclude").string();
  request.excludes_file = excludes_file;
  request.mode = mode;
  request.ignore_case = ignore_case;
  const std::map<std::string, std::string, std::less<>> index_ignore_files =
      skipped_ignore_files(repo, work_tree, index, settings.compare_present_skipped);
  request.index_ignore_files = &index_ignore_files;
  // As many of the pool's threads as the tracked files can use: a work tree of a few files is
  // compared and walked on this thread alone.
  with_pool_threads(index.entries.size() / kEntriesPerThread, [&] {
    tbb::parallel_invoke(
        [&] { changes = compare_work_tree(index, work_tree, settings, services); },
        [&] { added = mode == UntrackedMode::None ? 0 : count_untracked(request); });
  });

  PendingInfo pending;
  pending.added = added;
  pending.deleted = changes.deleted;
  pending.modified = changes.modified;
  return pending;
}

}  // namespace

UntrackedMode untracked_mode(const std::optional<std::string>& value) {
  if (value == "no") return UntrackedMode::None;
  if (value == "all") return UntrackedMode::EveryFile;
  return UntrackedMode::Collapsed;
}

Result<PendingInfo> count_pending(git_repository* repo,
                                  const std::optional<std::string>& excludes_file,
                                  IndexRead index) {
  return count_in(repo, excludes_file, std::nullopt, std::move(index), nullptr);
}

}  // namespace rg::git
