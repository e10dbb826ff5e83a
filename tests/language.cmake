# Tests of the value lists and the language table, and of the table's generator.
repoglim_add_tests(language_tests
  SOURCES cli/value_lists_test.cpp cli/language_test.cpp
  LIBS repoglim_language)
