# permatch: the licence matcher. Text preprocessing, word-bigram scoring and the licence corpus,
# which is built offline by tools/permatch-build and embedded from permatch/data/corpus.bin.
# Depends on nothing of the app.

enable_language(ASM)

set(PERMATCH_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PERMATCH_CORPUS ${PERMATCH_DIR}/data/corpus.bin)

add_library(permatch STATIC
  ${PERMATCH_DIR}/src/permatch_fault.cpp
  ${PERMATCH_DIR}/src/preproc/regex.cpp
  ${PERMATCH_DIR}/src/preproc/unicode_text.cpp
  ${PERMATCH_DIR}/src/preproc/preprocess.cpp
  ${PERMATCH_DIR}/src/store/arena.cpp
  ${PERMATCH_DIR}/src/store/gram_counts.cpp
  ${PERMATCH_DIR}/src/store/text_data.cpp
  ${PERMATCH_DIR}/src/store/store.cpp
  ${PERMATCH_DIR}/src/store/zstd_source.cpp
  ${PERMATCH_DIR}/src/store/read_ahead_source.cpp
  ${PERMATCH_DIR}/src/store/msgpack_reader.cpp
  ${PERMATCH_DIR}/src/store/load_store.cpp
  ${PERMATCH_DIR}/src/store/embedded_corpus.cpp
  ${PERMATCH_DIR}/src/store/embedded_corpus.S
)
repoglim_defaults(permatch)
# Only include/ is seen by the users; src/ stays private to the library.
target_include_directories(permatch PUBLIC ${PERMATCH_DIR}/include PRIVATE ${PERMATCH_DIR}/src)
target_link_libraries(permatch
  PUBLIC PkgConfig::FMT
  PRIVATE PkgConfig::PCRE2 PkgConfig::ICU PkgConfig::ZSTD PkgConfig::TBB)
# The assembler file pulls the corpus in; rebuild it whenever the corpus changes.
set_source_files_properties(${PERMATCH_DIR}/src/store/embedded_corpus.S PROPERTIES
  COMPILE_DEFINITIONS "PERMATCH_CORPUS_FILE=\"${PERMATCH_CORPUS}\""
  OBJECT_DEPENDS ${PERMATCH_CORPUS})

# The corpus builder reads the licence list's XML source; it is built only on request
# (`cmake --build ... --target permatch-corpus`), so a normal build needs no XML.
include(${PROJECT_SOURCE_DIR}/tools/permatch-build/permatch-build.cmake)
include(${PROJECT_SOURCE_DIR}/tools/validate-corpus/validate-corpus.cmake)
