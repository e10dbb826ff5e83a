#include "data/objects/git_lib.h"

#include <fmt/format.h>

#include <iterator>
#include <mutex>

namespace rg::git {
namespace {

Status set_up() {
  if (git_libgit2_init() < 0) return last_error("the Git library could not be initialised");
  // Repositories of other users are accepted; the library's own refusal would be misleading.
  // Safe only while we never run hooks, filters or commands named by a repository's config.
  RG_TRY_STATUS(check(git_libgit2_opts(GIT_OPT_SET_OWNER_VALIDATION, 0)));
  // Without these the library refuses a reftable repository before we can say why, and
  // refuses every sparse checkout. `config.worktree` is still not read by the library.
  // `preciousobjects` (no pruning) and `partialclone` (objects may be fetched later) bind only
  // writers and fetchers; a reader loses nothing by accepting them. `objectformat` stays
  // refused: object ids of another length cannot be read here.
  const char* extensions[] = {"refstorage", "worktreeconfig", "preciousobjects", "partialclone"};
  RG_TRY_STATUS(check(git_libgit2_opts(GIT_OPT_SET_EXTENSIONS, extensions, std::size(extensions))));
  // A tree the churn reads as a parent's ("old") is read again one commit later as "new"; for
  // trees read through the library (loose objects) the default limit (4 KiB) would keep large
  // ones out of the cache. Packed trees have their own cache (object_reader.h).
  RG_TRY_STATUS(
      check(git_libgit2_opts(GIT_OPT_SET_CACHE_OBJECT_LIMIT, GIT_OBJECT_TREE, size_t{64} << 20)));
  // By default every object read is hashed again to check its id, which roughly doubled the
  // cost of the library's reads; a damaged object still fails to inflate or decode.
  RG_TRY_STATUS(check(git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0)));
  return Ok{};
}

}  // namespace

Status init_library() {
  static std::once_flag once;
  static Status outcome;
  std::call_once(once, [] { outcome = set_up(); });
  return outcome;
}

Error last_error(std::string_view fallback) {
  const git_error* e = git_error_last();
  if (e == nullptr || e->message == nullptr || e->message[0] == '\0')
    return Error(std::string(fallback));
  return Error(e->message);
}

Status check(int rc) {
  if (rc >= 0) return Ok{};
  return last_error();
}

std::string ObjectId::hex() const {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(2 * bytes.size(), '0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 0xf];
  }
  return out;
}

Error object_not_found(const ObjectId& id) {
  return Error(fmt::format("An object with id {} could not be found", id.hex()));
}

}  // namespace rg::git

#if defined(__SANITIZE_ADDRESS__)
// libgit2 1.5.1's PCRE-backed git_regexp_match leaks its match data whenever a key does not
// match; git_config_foreach_match hits it on opening any repository with format version 1
// (extensions). Not ours to free, so keep it out of leak reports of our builds. PCRE2 is built
// without frame pointers, so the usual fast unwind stops inside it and only the module can be
// named (which also covers other PCRE2 callers: keep in mind when hunting a regex leak).
extern "C" const char* __lsan_default_suppressions() { return "leak:libpcre2-8.so\n"; }
#endif
