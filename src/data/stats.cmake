# repoglim_stats: the language statistics job.
add_library(repoglim_stats STATIC data/language_stats.cpp)
repoglim_defaults(repoglim_stats)
target_link_libraries(repoglim_stats PUBLIC repoglim_model repoglim_util
                      PRIVATE cotal_count_all)

# The benchmark driver of bench/stats; not part of the test run.
if(REPOGLIM_BENCH)
  add_executable(stats_bench ${PROJECT_SOURCE_DIR}/bench/stats_bench.cpp)
  repoglim_defaults(stats_bench)
  target_link_libraries(stats_bench PRIVATE repoglim_stats)
endif()
