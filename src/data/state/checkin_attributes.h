// The attributes that decide how a work-tree file's content is converted on its way into the
// index (end of line, ident, working-tree encodings), read from the attribute files as git
// reads them for a check-in, each file once and only when a path is first decided.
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

// git's reading of `text` (else the old `crlf`) and `eol` for a check-in, before
// core.autocrlf: `eol=lf` and `eol=crlf` make an undecided file text; which of the two does not
// matter when content goes in.
enum class EndOfLine : uint8_t {
  Undefined,  // core.autocrlf decides
  Binary,     // `-text`: stored as it is
  Text,       // `text`, `text=input`, `eol=...`: every CRLF becomes LF
  Auto,       // `text=auto`: CRLF becomes LF when the content looks like text
};

struct CheckinDecision {
  EndOfLine end_of_line = EndOfLine::Undefined;
  bool ident = false;  // `ident` set: "$Id: ... $" is stored as "$Id$"
  // `working-tree-encoding`'s name, empty for none (unset, empty, `-`, or a spelling of UTF-8).
  // Points into the rules: valid as long as the CheckinAttributes.
  std::string_view encoding;
  // `working-tree-encoding` set without a value, which git refuses to convert at all.
  bool encoding_invalid = false;
};

// A blob's bytes and what keeps them alive.
struct BlobText {
  std::shared_ptr<const void> owner;
  std::string_view bytes;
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
  std::function<std::optional<BlobText>(const ObjectId&)> read_blob;
  bool ignore_case = false;  // core.ignoreCase: patterns match ignoring ASCII case
};

// The check-in attributes of a work tree. Nothing is read until the first `decide`; a folder's
// `.gitattributes` is read the first time a path below it is decided: from the work tree when
// it is a regular file there, else (missing, or a symbolic link) from the index (merged, else
// "ours" of a conflict), as git reads it. Files of 100 MiB or more and lines of 2048 bytes or
// more are passed over, as git passes them. `decide` may be called from many threads at once.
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
