// Following references through tag objects with our own object reader, whose delta chains are
// bounded: the Git library follows a loop of deltas without end, its memory growing.
#pragma once

#include <optional>

#include "data/objects/git_lib.h"
#include "data/objects/object_reader.h"
#include "util/result.h"

namespace rg::git {

struct PeeledObject {
  ObjectId id;
  RawObject object;  // never a tag
};

// What `id` finally names once tags are followed. nullopt when a tag on the way does not name
// an object in a form read here (the caller then asks the library, whose reading and words stay
// the run's). Fails with "An object with id {} could not be found" when an object on the way
// cannot be looked up (absent, or at the end of a loop of deltas) and with the reader's error
// when one cannot be read.
Result<std::optional<PeeledObject>> peel_tags(ObjectReader& reader, ObjectId id);

// Reads what the direct reference `ref` names, and each tag on the way, with `reader` before the
// library peels it. Fails with "An object with id {} could not be found" where the library would
// never answer: an object at the end of a loop of deltas, or tags leading round in a circle.
// Anything else (an absent object, one that cannot be read or decoded) is left to the library's
// peel, whose words stay the run's.
Status guard_peel(ObjectReader& reader, git_reference* ref);

}  // namespace rg::git
