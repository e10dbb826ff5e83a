# repoglim_stats: the language statistics job.
if(TARGET cotal)
  add_library(repoglim_stats STATIC data/language_stats.cpp)
  repoglim_defaults(repoglim_stats)
  target_link_libraries(repoglim_stats PUBLIC repoglim_language repoglim_util
                        PRIVATE cotal_count_all PkgConfig::TBB)
endif()
