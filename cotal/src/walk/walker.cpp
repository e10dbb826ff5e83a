#include "walk/walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "cotal/ignore.h"
#include "fileio/file.h"
#include "walk/glob.h"

namespace cotal::walk {
namespace {

// Reads a small configuration file; only regular files, never blocking on a FIFO, and no more
// than the size the file reports: a file of the proc file system is "regular", says 0 bytes and
// may stream without end (a .git file linked to /proc/self/pagemap).
std::optional<std::string> read_small_file(const std::string& path) {
  return fileio::read_regular(path.c_str(), fileio::Extent::ReportedSize).value_or_none();
}

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out = dir;
  if (out.back() != '/') out += '/';
  out.append(name);
  return out;
}

std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// The common Git folder of a work tree: ".git", or where a ".git" file points, following its
// "commondir" for a linked work tree.
std::optional<std::string> common_git_dir(const std::string& root) {
  std::string dot_git = join(root, ".git");
  struct stat st;
  if (::lstat(dot_git.c_str(), &st) != 0) return std::nullopt;
  std::string git_dir;
  if (S_ISDIR(st.st_mode)) {
    git_dir = dot_git;
  } else {
    auto text = read_small_file(dot_git);
    if (!text || text->rfind("gitdir:", 0) != 0) return std::nullopt;
    git_dir = trim(std::string_view(*text).substr(7));
    if (git_dir.empty()) return std::nullopt;
    if (git_dir[0] != '/') git_dir = join(root, git_dir);
  }
  if (auto common = read_small_file(join(git_dir, "commondir"))) {
    std::string c = trim(*common);
    if (!c.empty()) git_dir = c[0] == '/' ? c : join(git_dir, c);
  }
  return git_dir;
}

// The engine's own ignore files; they speak before Git's sources, in this order.
enum Kind { kCotal = 0, kIgnore = 1, kKinds = 2 };
constexpr const char* kFileNames[kKinds] = {".cotalgnore", ".ignore"};

// The ignore files of one walked folder, linked to those of its parent.
struct DirNode {
  std::shared_ptr<const DirNode> parent;
  std::string rel;  // the folder below the root, "" for the root
  IgnoreFile files[kKinds];
  // The nearest folder at or above this one with a .gitignore; null when there is none.
  std::shared_ptr<const IgnoreFolder> git;
};

// An ignore file of a folder above the root: paths are matched with the prefix from there.
struct AncestorFile {
  std::string prefix;  // the root's path below that folder, ending with "/"
  IgnoreFile file;
};

struct Override {
  Glob glob;
  bool dir_only;
  bool anchored;
};

class Walk {
 public:
  explicit Walk(const WalkOptions& options) : options_(options) {
    for (const std::string& raw : options.excludes) {
      std::string p = raw;
      Override o{Glob(), false, false};
      if (!p.empty() && p.back() == '/') {
        o.dir_only = true;
        p.pop_back();
      }
      if (p.find('/') != std::string::npos) {
        o.anchored = true;
        if (p[0] == '/') p.erase(0, 1);
      }
      if (p.empty()) continue;
      auto glob = Glob::compile(p, true);
      if (!glob) continue;  // skipped without a word; the others still apply
      o.glob = std::move(*glob);
      overrides_.push_back(std::move(o));
    }
    load_repository_sources();
  }

  WalkOutcome run() {
    auto root_node = std::make_shared<DirNode>();
    load_dir_files(*root_node, options_.root);
    queue_.push_back(std::move(root_node));
    pending_ = 1;
    limit_ = std::max<size_t>(1, options_.threads);
    found_.resize(limit_);
    threads_.reserve(limit_ - 1);  // no reallocation while walkers start
    // The calling thread is the first walker; the others start as folders wait for one, so a
    // tree of a few folders starts few threads (a 3-file tree started 12 for its one folder).
    work(0);
    // pending_ is 0 now, or a walker failed to start: no walker starts any more.
    for (auto& t : threads_) t.join();
    if (failure_) std::rethrow_exception(failure_);
    WalkOutcome outcome;
    for (auto& f : found_)
      outcome.files.insert(outcome.files.end(), std::make_move_iterator(f.begin()),
                           std::make_move_iterator(f.end()));
    return outcome;
  }

 private:
  void load_repository_sources() {
    std::optional<std::string> info_exclude;
    if (auto git_dir = common_git_dir(options_.root)) info_exclude = join(*git_dir, "info/exclude");
    git_rules_ = GitIgnoreRules(info_exclude, options_.global_excludes);
    // .ignore and .cotalgnore of the folders above the root still apply; .gitignore files
    // there do not, as Git itself never reads them for this work tree.
    char* resolved = ::realpath(options_.root.c_str(), nullptr);
    if (resolved == nullptr) return;
    std::string abs = resolved;
    std::free(resolved);
    std::string prefix;
    while (abs.size() > 1) {
      size_t slash = abs.rfind('/');
      std::string name = abs.substr(slash + 1);
      prefix = name + "/" + prefix;
      abs = slash == 0 ? "/" : abs.substr(0, slash);
      for (Kind kind : {kCotal, kIgnore}) {
        if (auto file = IgnoreFile::read(join(abs, kFileNames[kind]), true); file && !file->empty())
          ancestors_[kind].push_back({prefix, std::move(*file)});
      }
    }
  }

  static void load_dir_files(DirNode& node, const std::string& dir) {
    for (int kind = 0; kind < kKinds; ++kind) {
      if (auto file = IgnoreFile::read(join(dir, kFileNames[kind]), true))
        node.files[kind] = std::move(*file);
    }
    if (node.parent) node.git = node.parent->git;
    if (auto file = IgnoreFile::read(join(dir, ".gitignore"), true); file && !file->empty())
      node.git = std::make_shared<IgnoreFolder>(IgnoreFolder{node.git, node.rel, std::move(*file)});
  }

  std::string walked_path(const std::string& rel) const { return join(options_.root, rel); }

  bool excluded_by_override(const std::string& rel, std::string_view name, bool is_dir) const {
    if (overrides_.empty()) return false;
    std::string path = walked_path(rel);
    std::string_view p = path;
    if (p.rfind("./", 0) == 0) p.remove_prefix(2);
    for (const Override& o : overrides_) {
      if (o.dir_only && !is_dir) continue;
      std::string_view subject = o.anchored ? p : name;
      if (o.anchored && !subject.empty() && subject[0] == '/') subject.remove_prefix(1);
      if (o.glob.matches(subject)) return true;
    }
    return false;
  }

  bool ignored(const DirNode& parent, const std::string& rel, std::string_view name,
               bool is_dir) const {
    for (int kind = 0; kind < kKinds; ++kind) {
      // The deepest folder's file speaks first.
      for (const DirNode* node = &parent; node != nullptr; node = node->parent.get()) {
        const IgnoreFile& file = node->files[kind];
        if (file.empty()) continue;
        std::string_view below =
            std::string_view(rel).substr(node->rel.empty() ? 0 : node->rel.size() + 1);
        IgnoreVerdict v = file.match(below, name, is_dir);
        if (v != IgnoreVerdict::None) return v == IgnoreVerdict::Ignore;
      }
      for (const AncestorFile& a : ancestors_[kind]) {
        IgnoreVerdict v = a.file.match(a.prefix + rel, name, is_dir);
        if (v != IgnoreVerdict::None) return v == IgnoreVerdict::Ignore;
      }
    }
    return git_rules_.ignored(parent.git.get(), rel, name, is_dir);
  }

  // Walker `index` (0: the calling thread) visits queued folders until none is queued or
  // being visited.
  void work(size_t index) {
    bool started = index != 0;  // counted in starting_ until it first takes the lock
    while (true) {
      std::shared_ptr<const DirNode> node;
      {
        std::unique_lock lock(mutex_);
        if (started) {
          --starting_;
          started = false;
        }
        ++idle_;
        ready_.wait(lock, [&] { return !queue_.empty() || pending_ == 0 || failure_; });
        --idle_;
        if (queue_.empty() || failure_) return;
        node = std::move(queue_.front());
        queue_.pop_front();
      }
      std::vector<std::shared_ptr<DirNode>> subdirs;
      // A stopped walk drains its queue without reading the folders in it.
      if (options_.stop == nullptr || !options_.stop->load(std::memory_order_relaxed))
        visit(node, found_[index], subdirs);
      {
        std::lock_guard lock(mutex_);
        pending_ += subdirs.size();
        for (auto& d : subdirs) queue_.push_back(std::move(d));
        --pending_;
        start_walkers();
      }
      ready_.notify_all();
    }
  }

  // Starts a walker for each queued folder that no idle one will take, up to the limit. One
  // that cannot start fails the walk: the others stop after their folder. Called with mutex_
  // held.
  void start_walkers() {
    if (failure_) return;
    while (queue_.size() > idle_ + starting_ && threads_.size() + 1 < limit_) {
      const size_t index = threads_.size() + 1;
      try {
        threads_.emplace_back([this, index] { work(index); });
      } catch (const std::system_error&) {
        failure_ = std::current_exception();
        return;
      }
      ++starting_;
    }
  }

  void visit(const std::shared_ptr<const DirNode>& node, std::vector<std::string>& found,
             std::vector<std::shared_ptr<DirNode>>& subdirs) const {
    std::string dir_path = walked_path(node->rel);
    DIR* dir = ::opendir(dir_path.c_str());
    if (dir == nullptr) return;  // an unreadable folder is passed over
    int dir_fd = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool is_dir = false, is_file = false;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        is_dir = S_ISDIR(st.st_mode);
        is_file = S_ISREG(st.st_mode);
      } else {
        is_dir = type == DT_DIR;
        is_file = type == DT_REG;
      }
      if (!is_dir && !is_file) continue;  // links, FIFOs, devices, sockets
      if (!options_.include_hidden && name[0] == '.') continue;
      std::string rel = join(node->rel, name);
      if (excluded_by_override(rel, name, is_dir)) continue;
      if (ignored(*node, rel, name, is_dir)) continue;
      if (is_file) {
        found.push_back(walked_path(rel));
      } else {
        auto child = std::make_shared<DirNode>();
        child->parent = node;
        child->rel = std::move(rel);
        load_dir_files(*child, walked_path(child->rel));
        subdirs.push_back(std::move(child));
      }
    }
    ::closedir(dir);
  }

  const WalkOptions& options_;
  std::vector<Override> overrides_;
  GitIgnoreRules git_rules_;
  std::vector<AncestorFile> ancestors_[kKinds];

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::shared_ptr<const DirNode>> queue_;
  size_t pending_ = 0;                           // folders queued or being visited
  size_t limit_ = 1;                             // walkers at most, the calling thread included
  size_t idle_ = 0;                              // walkers waiting for a folder
  size_t starting_ = 0;                          // walkers started that have not yet taken the lock
  std::vector<std::thread> threads_;             // the walkers after the first
  std::vector<std::vector<std::string>> found_;  // the files each walker found, by walker
  std::exception_ptr failure_;                   // a walker that could not start
};

}  // namespace

size_t default_walk_threads() {
  unsigned n = std::thread::hardware_concurrency();
  return std::clamp<size_t>(n == 0 ? 1 : n, 1, 12);
}

WalkOutcome walk_files(const WalkOptions& options) { return Walk(options).run(); }

}  // namespace cotal::walk
