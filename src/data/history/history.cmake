# repoglim_history: repository discovery, the commit walk, mailmap, co-authors, the churn worker
# and the history fields, on the shared readers of data/objects.
add_library(repoglim_history STATIC
  data/history/repository.cpp
  data/history/commit_header.cpp
  data/history/peel.cpp
  data/history/mailmap.cpp
  data/history/trailers.cpp
  data/history/traversal.cpp
  data/history/commit_graph.cpp
  data/history/commit_records.cpp
  data/history/churn.cpp
  data/history/history.cpp
  data/history/history_fields.cpp
)
repoglim_defaults(repoglim_history)
target_link_libraries(repoglim_history
  PUBLIC repoglim_objects repoglim_info_assembler repoglim_util repoglim_model PkgConfig::LIBGIT2
         Threads::Threads
  PRIVATE PkgConfig::TBB
)

# The benchmark driver of bench/history; not part of the test run.
if(REPOGLIM_BENCH)
  add_executable(history_bench ${PROJECT_SOURCE_DIR}/bench/history_bench.cpp)
  repoglim_defaults(history_bench)
  target_link_libraries(history_bench PRIVATE repoglim_history)
endif()
