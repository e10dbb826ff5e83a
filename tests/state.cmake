repoglim_add_tests(state_tests
  SOURCES
    data/state/remote_url_test.cpp
    data/state/remote_test.cpp
  LIBS repoglim_repostate)
