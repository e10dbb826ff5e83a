// The attributes that decide whether a work-tree file's content is converted on its way into the
// index (end of line, ident, filter drivers, working-tree encodings), read from the attribute
// files as git reads them for a check-in, each file once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/state/index_file.h"

namespace rg::git {

// What a file's check-in may do to its content.
enum class Conversion : uint8_t {
  None,              // `-text` (or `binary`), no ident, filter or encoding: stored as it is
  IfCarriageReturn,  // end-of-line conversion may apply: stored as it is when it holds no CR
  Possible,          // ident, a filter or a working-tree encoding: only git's own rules can tell
};

struct CheckinDecision {
  Conversion conversion = Conversion::IfCarriageReturn;
  // Every attribute file that applies to the path is absent or a regular file, so a reader
  // that opens them (the Git library's filters) cannot block on a FIFO.
  bool files_safe = true;
};

// Where the attribute files are: in git's precedence, lowest first, the system and the user's
// files, then the work tree's `.gitattributes` of every folder from the top down, then
// `info/attributes` over them all.
struct AttributeSources {
  std::vector<std::string> system_and_user;  // lowest first
  std::optional<std::string> info;           // info/attributes of the common folder
  std::string work_tree;                     // the top folder, without a trailing "/"
  // The index, for the `.gitattributes` files the work tree lacks; must outlive the rules.
  const IndexFile* index = nullptr;
  // The content of a blob of the object database, or none; called from any thread.
  std::function<std::optional<std::string>(const ObjectId&)> read_blob;
};

// The check-in attributes of a work tree. A folder's `.gitattributes` is read the first time a
// path below it is decided: from the work tree when it is a regular file there, else from the
// index (merged, else "ours" of a conflict), as git reads it. Files larger than 100 MB and lines
// of 2048 bytes or more are passed over, as git passes them. `decide` may be called from many
// threads at once.
class CheckinAttributes {
 public:
  explicit CheckinAttributes(AttributeSources sources);
  ~CheckinAttributes();
  CheckinAttributes(const CheckinAttributes&) = delete;
  CheckinAttributes& operator=(const CheckinAttributes&) = delete;

  // The decision for the tracked file at `path` ("/"-separated, below the top folder).
  CheckinDecision decide(std::string_view path) const;

 private:
  struct Rules;
  std::unique_ptr<Rules> rules_;
};

}  // namespace rg::git
