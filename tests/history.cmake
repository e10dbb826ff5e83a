# The history area: discovery, walk, mailmap, co-authors, churn worker, history fields.
repoglim_add_tests(history_tests
  SOURCES
    data/history/repository_test.cpp
    data/history/mailmap_test.cpp
    data/history/trailers_test.cpp
    data/history/traversal_test.cpp
    data/history/commit_graph_test.cpp
    data/history/churn_test.cpp
    data/history/object_reader_test.cpp
    data/history/config_snapshot_test.cpp
    data/history/history_fields_test.cpp
  LIBS repoglim_history repoglim_test_repo PkgConfig::TBB PkgConfig::ZLIB)

repoglim_add_tests(history_e2e_tests
  SOURCES data/history/commit_graph_e2e_test.cpp
  LIBS repoglim_test_repo
  E2E)
