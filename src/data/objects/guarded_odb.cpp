#include "data/objects/guarded_odb.h"

#include <git2/sys/odb_backend.h>
#include <git2/sys/repository.h>

#include <cstring>
#include <type_traits>
#include <utility>

#include "data/objects/object_reader.h"

namespace rg::git {
namespace {

struct GuardState {
  GuardState(git_repository* source, Ptr<git_odb> odb)
      : reader(source, false), lookup(std::move(odb)) {}
  ObjectReader reader;
  Ptr<git_odb> lookup;  // the source's own database, asked only which ids exist
};

// The library hands back the backend it was given: `base` first in a standard-layout record
// makes the way back to the state a defined cast.
struct GuardedBackend {
  git_odb_backend base;
  GuardState* state;
};
static_assert(std::is_standard_layout_v<GuardedBackend>);

GuardState& backend_of(git_odb_backend* base) {
  return *reinterpret_cast<GuardedBackend*>(base)->state;
}

int report(const Error& error) {
  git_error_set_str(GIT_ERROR_ODB, error.message().c_str());
  return GIT_ERROR;
}

int read_object(void** data, size_t* size, git_object_t* type, git_odb_backend* base,
                const git_oid* oid) {
  GuardState& backend = backend_of(base);
  const ObjectId id = ObjectId::from(*oid);
  Result<std::optional<RawObject>> object = backend.reader.read(id);
  if (!object.ok()) return report(object.error());
  if (!*object) {
    if (backend.reader.endless_chain()) return report(object_not_found(id));
    return GIT_ENOTFOUND;
  }
  const RawObject& raw = **object;
  void* copy = git_odb_backend_data_alloc(base, raw.data.size());
  if (copy == nullptr) return GIT_ERROR;
  if (!raw.data.empty()) std::memcpy(copy, raw.data.data(), raw.data.size());
  *data = copy;
  *size = raw.data.size();
  *type = raw.type;
  return 0;
}

int read_header(size_t* size, git_object_t* type, git_odb_backend* base, const git_oid* oid) {
  void* data = nullptr;
  const int rc = read_object(&data, size, type, base, oid);
  if (rc == 0) git_odb_backend_data_free(base, data);
  return rc;
}

int read_prefix(git_oid* full, void** data, size_t* size, git_object_t* type, git_odb_backend* base,
                const git_oid* prefix, size_t length) {
  // Which object a prefix names comes from the pack indexes and the loose object folders alone;
  // the object itself is read here.
  const int rc = git_odb_exists_prefix(full, backend_of(base).lookup.get(), prefix, length);
  if (rc < 0) return rc;
  return read_object(data, size, type, base, full);
}

int exists(git_odb_backend* base, const git_oid* oid) {
  return git_odb_exists(backend_of(base).lookup.get(), oid);
}

int exists_prefix(git_oid* full, git_odb_backend* base, const git_oid* prefix, size_t length) {
  return git_odb_exists_prefix(full, backend_of(base).lookup.get(), prefix, length);
}

void free_backend(git_odb_backend* base) {
  auto* backend = reinterpret_cast<GuardedBackend*>(base);
  delete backend->state;
  delete backend;
}

}  // namespace

Status guard_object_reads(git_repository* handle, git_repository* source) {
  git_odb* raw = nullptr;
  RG_TRY_STATUS(check(git_repository_odb(&raw, source)));
  Ptr<git_odb> lookup(raw);
  RG_TRY_STATUS(check(git_odb_new(&raw)));
  Ptr<git_odb> guarded(raw);

  auto* backend = new GuardedBackend{{}, new GuardState(source, std::move(lookup))};
  if (git_odb_init_backend(&backend->base, GIT_ODB_BACKEND_VERSION) < 0) {
    free_backend(&backend->base);
    return last_error();
  }
  backend->base.read = read_object;
  backend->base.read_header = read_header;
  backend->base.read_prefix = read_prefix;
  backend->base.exists = exists;
  backend->base.exists_prefix = exists_prefix;
  backend->base.free = free_backend;
  // From here the database owns the backend and frees it with itself.
  if (git_odb_add_backend(guarded.get(), &backend->base, 1) < 0) {
    free_backend(&backend->base);
    return last_error();
  }
  return check(git_repository_set_odb(handle, guarded.get()));
}

}  // namespace rg::git
