#include "data/history/peel.h"

#include <string_view>

#include "data/history/commit_header.h"

namespace rg::git {
namespace {

// Tags naming tags are followed this far at most: a crafted pack index can give a tag object the
// id its own "object" line names.
constexpr int kMaxPeel = 1000;

// Where following tags from an id stopped, and at which id.
struct TagWalk {
  enum Stop { Reached, Absent, Endless, Undecoded } stop = Reached;
  ObjectId id;
  RawObject object;  // the object reached
};

Result<TagWalk> follow_tags(ObjectReader& reader, ObjectId id) {
  for (int depth = 0; depth < kMaxPeel; ++depth) {
    RG_TRY(std::optional<RawObject> object, reader.read(id));
    if (!object)
      return TagWalk{reader.endless_chain() ? TagWalk::Endless : TagWalk::Absent, id, {}};
    if (object->type != GIT_OBJECT_TAG) return TagWalk{TagWalk::Reached, id, std::move(*object)};
    std::optional<std::string_view> target = header_value(object->data, "object");
    std::optional<ObjectId> next = target ? parse_hex_id(*target) : std::nullopt;
    if (!next) return TagWalk{TagWalk::Undecoded, id, {}};
    id = *next;
  }
  return TagWalk{TagWalk::Endless, id, {}};
}

}  // namespace

Result<std::optional<PeeledObject>> peel_tags(ObjectReader& reader, ObjectId id) {
  RG_TRY(TagWalk walk, follow_tags(reader, id));
  switch (walk.stop) {
    case TagWalk::Reached:
      return std::optional<PeeledObject>(PeeledObject{walk.id, std::move(walk.object)});
    case TagWalk::Undecoded: return std::optional<PeeledObject>();
    case TagWalk::Absent:
    case TagWalk::Endless: break;
  }
  return object_not_found(walk.id);
}

Status guard_peel(ObjectReader& reader, git_reference* ref) {
  const git_oid* target = git_reference_target(ref);
  if (target == nullptr) return Ok{};
  Result<TagWalk> walk = follow_tags(reader, ObjectId::from(*target));
  if (walk.ok() && walk->stop == TagWalk::Endless) return object_not_found(walk->id);
  return Ok{};
}

}  // namespace rg::git
