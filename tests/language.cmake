# Tests of the value lists and the language table, and of the table's generator.
repoglim_add_tests(language_tests
  SOURCES model/value_lists_test.cpp model/language_test.cpp
  LIBS repoglim_model cotal)

# The generator must refuse broken data; it is run on small broken copies of data/.
add_test(NAME GenLanguages.RejectsBrokenData
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/cli/gen_languages_test.py
                 ${PROJECT_SOURCE_DIR}/tools/gen_languages.py ${PROJECT_SOURCE_DIR}/data
                 ${PROJECT_SOURCE_DIR}/cotal/data/languages.tsv)
