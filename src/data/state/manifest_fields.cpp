/*
 * Builds two fields from an optional package manifest and hands the assembler back. A disabled
 * field is skipped, but a missing manifest still appends the field, with its default contents.
 */
#include "data/state/manifest_fields.h"

#include <string>

namespace rg {

InfoAssembler add_description(InfoAssembler assembler,
                              const std::optional<PackageManifest>& manifest) {
  if (assembler.is_disabled(InfoFieldKind::Description)) return assembler;
  DescriptionInfo description;
  if (manifest) description.description = manifest->description;
  assembler.append(std::move(description));
  return assembler;
}

InfoAssembler add_dependencies(InfoAssembler assembler,
                               const std::optional<PackageManifest>& manifest) {
  if (assembler.is_disabled(InfoFieldKind::Dependencies)) return assembler;
  DependenciesInfo dependencies;
  // A manifest that lists no dependencies still sets its kind, which tells that 0 from a missing
  // manifest's.
  if (manifest) {
    dependencies.number_of_dependencies = manifest->number_of_dependencies;
    dependencies.manifest_type = std::string(display_text(manifest->manifest_type));
  }
  assembler.append(std::move(dependencies));
  return assembler;
}

}  // namespace rg
