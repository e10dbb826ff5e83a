repoglim_add_tests(cotal_walk_tests
  SOURCES cotal/walk/glob_test.cpp cotal/walk/ignore_file_test.cpp cotal/walk/walker_test.cpp
  LIBS cotal_walk)
# The walk's own tests reach its internal headers too.
target_include_directories(cotal_walk_tests PRIVATE ${PROJECT_SOURCE_DIR}/cotal/src)

