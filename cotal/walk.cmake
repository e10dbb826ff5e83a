# cotal_walk: the gitignore-aware parallel walk of a work tree.
add_library(cotal_walk STATIC
  cotal/src/walk/glob.cpp
  cotal/src/walk/ignore_file.cpp
  cotal/src/walk/walker.cpp
)
repoglim_defaults(cotal_walk)
target_include_directories(cotal_walk PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/cotal/include
                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cotal/src)
target_link_libraries(cotal_walk PUBLIC Threads::Threads PRIVATE fileio)

# cotal_count_all: the walk plus the per-file counting on the worker pool.
add_library(cotal_count_all STATIC cotal/src/walk/count_all.cpp)
repoglim_defaults(cotal_count_all)
target_include_directories(cotal_count_all PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cotal/src)
target_link_libraries(cotal_count_all PUBLIC cotal cotal_walk PRIVATE PkgConfig::TBB)
