# The line counter's unit tests; they reach its internal headers too.
repoglim_add_tests(cotal_tests
  SOURCES
    cotal/counting_test.cpp
    cotal/file_count_test.cpp
    cotal/language_type_test.cpp
    cotal/notebook_test.cpp
    cotal/patterns_test.cpp
    cotal/syntax_test.cpp
  LIBS cotal PkgConfig::PCRE2)
target_include_directories(cotal_tests PRIVATE ${PROJECT_SOURCE_DIR}/cotal/src)

# The table generator must refuse broken data; it is run on small broken copies of cotal/data/.
add_test(NAME GenTables.RejectsBrokenData
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cotal/gen_tables_test.py
                 ${PROJECT_SOURCE_DIR}/cotal/tools/gen_tables.py ${PROJECT_SOURCE_DIR}/cotal/data)
