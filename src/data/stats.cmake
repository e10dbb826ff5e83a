# repoglim_stats: the language statistics job.
if(TARGET cotal)
  add_library(repoglim_stats STATIC data/language_stats.cpp)
  repoglim_defaults(repoglim_stats)
  target_link_libraries(repoglim_stats PUBLIC repoglim_language repoglim_util
                        PRIVATE cotal_count_all)
endif()

# The benchmark driver of bench/stats; not part of the test run.
option(REPOGLIM_BENCH "Build the benchmark drivers under bench/" OFF)
if(REPOGLIM_BENCH AND TARGET repoglim_stats)
  add_executable(stats_bench ${PROJECT_SOURCE_DIR}/bench/stats_bench.cpp)
  repoglim_defaults(stats_bench)
  target_link_libraries(stats_bench PRIVATE repoglim_stats)
endif()
