# repoglim_history: repository discovery, the commit walk, mailmap, co-authors, the churn worker
# and the history fields.
add_library(repoglim_history STATIC
  data/git/git_lib.cpp
  data/git/repository.cpp
  data/git/commit_header.cpp
  data/git/mailmap.cpp
  data/git/trailers.cpp
  data/git/traversal.cpp
  data/git/file_mapping.cpp
  data/git/object_reader.cpp
  data/git/commit_graph.cpp
  data/git/commit_records.cpp
  data/git/churn.cpp
  data/git/history.cpp
  data/fields/history_fields.cpp
)
repoglim_defaults(repoglim_history)
target_link_libraries(repoglim_history
  PUBLIC repoglim_util repoglim_model PkgConfig::LIBGIT2 Threads::Threads
  PRIVATE PkgConfig::ZLIB PkgConfig::TBB
)

# The benchmark driver of bench/history; not part of the test run.
if(REPOGLIM_BENCH)
  add_executable(history_bench ${PROJECT_SOURCE_DIR}/bench/history_bench.cpp)
  repoglim_defaults(history_bench)
  target_link_libraries(history_bench PRIVATE repoglim_history)
endif()
