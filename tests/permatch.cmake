# The licence matcher: preprocessing, scoring, the store loader, the built-in corpus and the
# corpus builder (which pulls in libexpat for its XML fixtures).
repoglim_add_tests(permatch_tests
  SOURCES
    permatch/preprocess_test.cpp
    permatch/arena_test.cpp
    permatch/gram_counts_test.cpp
    permatch/text_data_test.cpp
    permatch/store_test.cpp
    permatch/load_store_test.cpp
    permatch/embedded_corpus_test.cpp
    permatch/corpus_build_test.cpp
  LIBS permatch permatch_builder PkgConfig::ZSTD PkgConfig::ICU)
# These tests reach the matcher's insides (preprocessing, the byte sources, the MessagePack
# reader), which no other user of the library sees.
target_include_directories(permatch_tests PRIVATE ${PROJECT_SOURCE_DIR}/permatch/src)
