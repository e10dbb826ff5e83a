// What every use of the Git library shares: process-wide set-up, RAII handles whose destructors
// only release, library errors turned into rg::Error, and the 20-byte object id. The readers
// under src/data/ call the library's functions themselves, through these handles and check();
// the `git` program is run only through platform/process.h.
#pragma once

#include <git2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "util/result.h"

namespace rg::git {

// Sets the library up once per process (later calls only return the first outcome): owner
// validation off, the `refstorage`, `worktreeconfig`, `preciousobjects` and `partialclone`
// extensions accepted, and trees kept in the object cache whatever their size. Safe only because
// nothing from a repository's configuration is ever run (no hooks, filters or commands).
// Failure: the library's message.
Status init_library();

// The message of the library's last error on this thread, or `fallback` when it has none.
Error last_error(std::string_view fallback = "unknown Git library error");
// Ok for rc >= 0, otherwise last_error().
Status check(int rc);

// Release functions of every handle type we hold; each only frees.
struct Free {
  void operator()(git_repository* p) const noexcept { git_repository_free(p); }
  void operator()(git_odb* p) const noexcept { git_odb_free(p); }
  void operator()(git_object* p) const noexcept { git_object_free(p); }
  void operator()(git_commit* p) const noexcept { git_commit_free(p); }
  void operator()(git_tree* p) const noexcept { git_tree_free(p); }
  void operator()(git_blob* p) const noexcept { git_blob_free(p); }
  void operator()(git_reference* p) const noexcept { git_reference_free(p); }
  void operator()(git_reference_iterator* p) const noexcept { git_reference_iterator_free(p); }
  void operator()(git_config* p) const noexcept { git_config_free(p); }
  void operator()(git_config_iterator* p) const noexcept { git_config_iterator_free(p); }
  void operator()(git_index* p) const noexcept { git_index_free(p); }
};

// An owned library handle: Ptr<git_repository>, Ptr<git_reference>, ...
template <class T>
using Ptr = std::unique_ptr<T, Free>;

// A raw 20-byte SHA-1 object id, the element of the commit-id channel.
struct ObjectId {
  std::array<uint8_t, GIT_OID_RAWSZ> bytes{};

  static ObjectId from(const git_oid& oid) {
    ObjectId id;
    std::memcpy(id.bytes.data(), oid.id, GIT_OID_RAWSZ);
    return id;
  }
  git_oid oid() const {
    git_oid oid;
    std::memcpy(oid.id, bytes.data(), GIT_OID_RAWSZ);
    return oid;
  }
  // 40 lower-case hexadecimal digits.
  std::string hex() const;

  // Word-wise: the defaulted comparison calls memcmp, which showed up at 13% of the walk.
  friend bool operator==(const ObjectId& a, const ObjectId& b) {
    uint64_t a0, a1, b0, b1;
    uint32_t a2, b2;
    std::memcpy(&a0, a.bytes.data(), 8);
    std::memcpy(&b0, b.bytes.data(), 8);
    std::memcpy(&a1, a.bytes.data() + 8, 8);
    std::memcpy(&b1, b.bytes.data() + 8, 8);
    std::memcpy(&a2, a.bytes.data() + 16, 4);
    std::memcpy(&b2, b.bytes.data() + 16, 4);
    return ((a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2)) == 0;
  }
};

struct ObjectIdHash {
  size_t operator()(const ObjectId& id) const noexcept {
    size_t h;  // ids are uniformly distributed: their first bytes are a good hash already
    std::memcpy(&h, id.bytes.data(), sizeof h);
    return h;
  }
};

// "An object with id {} could not be found", the text for every absent object we look up.
Error object_not_found(const ObjectId& id);

}  // namespace rg::git
