# repoglim_repostate: HEAD, pending changes, size, the remote URL and project, tags (version and
# unreleased), the fields read from other areas' results, and the title.
add_library(repoglim_repostate STATIC
  data/git/config_snapshot.cpp
  data/git/reference_name.cpp
  data/git/refspec.cpp
  data/git/head.cpp
  data/git/index_file.cpp
  data/git/pending.cpp
  data/git/worktree_compare.cpp
  data/git/remote.cpp
  data/git/remote_url.cpp
  data/git/size.cpp
  data/git/tags.cpp
  data/git/excludes_file.cpp
  data/git/title.cpp
  data/git/untracked.cpp
  data/fields/language_fields.cpp
  data/fields/manifest_fields.cpp
)
repoglim_defaults(repoglim_repostate)
target_link_libraries(repoglim_repostate
  PUBLIC repoglim_history repoglim_util repoglim_model PkgConfig::LIBGIT2
  PRIVATE repoglim_platform cotal_walk PkgConfig::TBB
)

# The benchmark drivers of bench/pending and bench/untracked; not part of the test run.
if(REPOGLIM_BENCH)
  add_executable(pending_bench ${PROJECT_SOURCE_DIR}/bench/pending_bench.cpp)
  repoglim_defaults(pending_bench)
  target_link_libraries(pending_bench PRIVATE repoglim_repostate)
  add_executable(untracked_bench ${PROJECT_SOURCE_DIR}/bench/untracked_bench.cpp)
  repoglim_defaults(untracked_bench)
  target_link_libraries(untracked_bench PRIVATE repoglim_repostate PkgConfig::TBB)
endif()
