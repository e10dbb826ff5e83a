// The summary as styled lines: the underlined title, one block per shown field, the palette.
#pragma once

#include <vector>

#include "model/info.h"
#include "model/run_options.h"
#include "render/fields/time_text.h"
#include "render/styled_line.h"

namespace rg {

// `clock` gives "now" for the relative times; an empty one reads the system clock.
std::vector<StyledLine> build_info_lines(const Info& info, const RenderOptions& options,
                                         const Clock& clock = {});

}  // namespace rg
