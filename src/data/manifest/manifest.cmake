# repoglim_manifest: the package manifests of the work tree's top directory.
add_library(repoglim_manifest STATIC
  data/manifest/manifest_scan.cpp
  data/manifest/npm_manifest.cpp
  data/manifest/pyproject_manifest.cpp
  data/manifest/cargo_manifest.cpp
  data/manifest/semver.cpp
  data/manifest/toml_document.cpp
)
repoglim_defaults(repoglim_manifest)
target_link_libraries(repoglim_manifest PUBLIC repoglim_util repoglim_model PRIVATE PkgConfig::TOMLPP strictjson)
