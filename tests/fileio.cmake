# Tests of the file access every reader goes through; they reach its internal header too.
repoglim_add_tests(fileio_tests
  SOURCES fileio/file_test.cpp
  LIBS fileio)
target_include_directories(fileio_tests PRIVATE ${PROJECT_SOURCE_DIR}/fileio/src)
