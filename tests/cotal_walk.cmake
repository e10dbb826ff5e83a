repoglim_add_tests(cotal_walk_tests
  SOURCES cotal/walk/glob_test.cpp cotal/walk/ignore_file_test.cpp cotal/walk/walker_test.cpp
  LIBS cotal_walk)

