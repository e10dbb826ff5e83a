#include "data/history/peel.h"

#include <string_view>

#include "data/history/commit_header.h"

namespace rg::git {
namespace {

// Tags naming tags are followed this far at most: a crafted pack index can give a tag object the
// id its own "object" line names.
constexpr int kMaxPeel = 1000;

}  // namespace

Result<std::optional<PeeledObject>> peel_tags(ObjectReader& reader, ObjectId id) {
  for (int depth = 0; depth < kMaxPeel; ++depth) {
    RG_TRY(std::optional<RawObject> object, reader.read(id));
    if (!object) return object_not_found(id);
    if (object->type != GIT_OBJECT_TAG)
      return std::optional<PeeledObject>(PeeledObject{id, std::move(*object)});
    std::optional<std::string_view> target = header_value(object->data, "object");
    std::optional<ObjectId> next = target ? parse_hex_id(*target) : std::nullopt;
    if (!next) return std::optional<PeeledObject>();
    id = *next;
  }
  return object_not_found(id);
}

Result<std::optional<ObjectId>> peel_to_commit(ObjectReader& reader, git_reference* ref) {
  const git_oid* target = git_reference_target(ref);
  if (target == nullptr) return std::optional<ObjectId>();
  RG_TRY(std::optional<PeeledObject> peeled, peel_tags(reader, ObjectId::from(*target)));
  if (!peeled || peeled->object.type != GIT_OBJECT_COMMIT) return std::optional<ObjectId>();
  return std::optional<ObjectId>(peeled->id);
}

}  // namespace rg::git
