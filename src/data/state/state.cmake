# repoglim_repostate: HEAD, pending changes, size, the remote URL and project, tags (version and
# unreleased), the fields read from other areas' results, and the title.
add_library(repoglim_repostate STATIC
  data/state/reference_name.cpp
  data/state/refspec.cpp
  data/state/head.cpp
  data/state/index_file.cpp
  data/state/attribute_pattern.cpp
  data/state/checkin_attributes.cpp
  data/state/checkin_conversion.cpp
  data/state/pending.cpp
  data/state/submodules.cpp
  data/state/worktree_compare.cpp
  data/state/remote.cpp
  data/state/remote_url.cpp
  data/state/size.cpp
  data/state/tags.cpp
  data/state/excludes_file.cpp
  data/state/title.cpp
  data/state/untracked.cpp
  data/state/language_fields.cpp
  data/state/manifest_fields.cpp
)
repoglim_defaults(repoglim_repostate)
target_link_libraries(repoglim_repostate
  PUBLIC repoglim_history repoglim_objects repoglim_info_assembler repoglim_util repoglim_model PkgConfig::LIBGIT2
  PRIVATE repoglim_platform cotal_walk PkgConfig::TBB
)

# The benchmark driver of bench/untracked; not part of the test run.
if(REPOGLIM_BENCH)
  add_executable(untracked_bench ${PROJECT_SOURCE_DIR}/bench/untracked_bench.cpp)
  repoglim_defaults(untracked_bench)
  target_link_libraries(untracked_bench PRIVATE repoglim_repostate PkgConfig::TBB)
endif()
