# The line counter: source languages, detection, syntax rules and line counting. A library of
# its own: it uses nothing of the app.

set(COTAL_DIR ${CMAKE_CURRENT_LIST_DIR})
set(COTAL_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/cotal_generated)
set(COTAL_DATA
  ${COTAL_DIR}/data/languages.tsv
  ${COTAL_DIR}/data/file_names.tsv
  ${COTAL_DIR}/data/extensions.txt
  ${COTAL_DIR}/data/interpreters.tsv
  ${COTAL_DIR}/data/env_interpreters.tsv
  ${COTAL_DIR}/data/mime_types.tsv
  ${COTAL_DIR}/data/syntax.md
)

# The tables are generated from the data files; the generator fails the build on a breach.
add_custom_command(
  OUTPUT ${COTAL_GENERATED}/cotal/source_language.h ${COTAL_GENERATED}/tables.cpp
  COMMAND Python3::Interpreter ${COTAL_DIR}/tools/gen_tables.py ${COTAL_DIR}/data
          ${COTAL_GENERATED}/cotal/source_language.h ${COTAL_GENERATED}/tables.cpp
  DEPENDS ${COTAL_DIR}/tools/gen_tables.py ${COTAL_DATA}
  COMMENT "Generating the line counter's tables"
  VERBATIM)

add_library(cotal STATIC
  ${COTAL_GENERATED}/tables.cpp
  ${COTAL_DIR}/src/language/counting.cpp
  ${COTAL_DIR}/src/language/embedding.cpp
  ${COTAL_DIR}/src/language/language_type.cpp
  ${COTAL_DIR}/src/language/line_counts.cpp
  ${COTAL_DIR}/src/language/notebook.cpp
  ${COTAL_DIR}/src/language/patterns.cpp
  ${COTAL_DIR}/src/language/syntax.cpp
  ${COTAL_DIR}/src/utils/ext.cpp
  ${COTAL_DIR}/src/utils/fault.cpp
  ${COTAL_DIR}/src/utils/fs.cpp
  ${COTAL_DIR}/src/utils/unicode.cpp
)
repoglim_defaults(cotal)
target_include_directories(cotal
  PUBLIC ${COTAL_DIR}/include ${COTAL_GENERATED}
  PRIVATE ${COTAL_DIR}/src)
target_link_libraries(cotal PRIVATE PkgConfig::ICU PkgConfig::TBB strictjson fileio)

# The counting benchmark's harness, built on demand by bench/count (not part of the tests).
add_executable(cotal_count_bench EXCLUDE_FROM_ALL ${COTAL_DIR}/bench/count_bench.cpp)
repoglim_defaults(cotal_count_bench)
target_link_libraries(cotal_count_bench PRIVATE cotal PkgConfig::TBB)
