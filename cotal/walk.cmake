# cotal_walk: the gitignore-aware parallel walk of a work tree.
add_library(cotal_walk STATIC
  cotal/src/walk/glob.cpp
  cotal/src/walk/ignore_file.cpp
  cotal/src/walk/walker.cpp
)
repoglim_defaults(cotal_walk)
target_include_directories(cotal_walk PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/cotal/src)
target_link_libraries(cotal_walk PUBLIC Threads::Threads)
