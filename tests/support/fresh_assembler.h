// The assembler the field adders' tests start from.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "data/info_assembler.h"

namespace rg::test {

// No field added yet, the title shown, no author left out; the `disabled` fields are skipped
// by their adders.
inline InfoAssembler fresh(std::vector<InfoFieldKind> disabled = {}) {
  return InfoAssembler(std::move(disabled), false, std::nullopt);
}

}  // namespace rg::test
