# Tests of the strict JSON reader.
repoglim_add_tests(strictjson_tests
  SOURCES strictjson/reader_test.cpp
  LIBS strictjson)
