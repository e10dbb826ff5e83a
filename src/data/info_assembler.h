// The builder of the Info that the assembly and every field adder share.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "model/info.h"
#include "model/language.h"
#include "model/value_lists.h"

namespace rg {

// Builds the Info. Every adder (free functions `add_<field>` beside the code that computes the
// field) takes the assembler by value and returns it, or an error after releasing it; a disabled
// adder returns it unchanged and does no work at all.
class InfoAssembler {
 public:
  InfoAssembler(std::vector<InfoFieldKind> disabled_fields, bool no_title,
                std::optional<Title> title)
      : disabled_fields_(std::move(disabled_fields)),
        no_title_(no_title),
        title_(std::move(title)) {}

  bool is_disabled(InfoFieldKind kind) const;
  bool no_title() const { return no_title_; }

  // Appends one field; the adders call it in InfoFieldKind order.
  void append(InfoFieldData field) { info_fields_.push_back(std::move(field)); }
  const std::vector<InfoFieldData>& fields() const { return info_fields_; }

  Info finish(std::optional<Language> dominant_language) &&;

 private:
  std::vector<InfoFieldData> info_fields_;
  std::vector<InfoFieldKind> disabled_fields_;  // as given; repeats allowed
  bool no_title_ = false;
  std::optional<Title> title_;
};

}  // namespace rg
