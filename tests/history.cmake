# The history area: discovery, walk, mailmap, co-authors, churn worker, history fields.
repoglim_add_tests(history_tests
  SOURCES
    data/git/test_repo.cpp
    data/git/repository_test.cpp
    data/git/mailmap_test.cpp
    data/git/trailers_test.cpp
    data/git/traversal_test.cpp
    data/git/commit_graph_test.cpp
    data/git/churn_test.cpp
    data/git/object_reader_test.cpp
    data/fields/history_fields_test.cpp
  LIBS repoglim_history PkgConfig::TBB)
