repoglim_add_tests(state_tests
  SOURCES
    data/state/refspec_test.cpp
    data/state/remote_url_test.cpp
    data/state/remote_test.cpp
    data/state/head_test.cpp
    data/state/pending_test.cpp
    data/state/checkin_attributes_test.cpp
    data/state/size_test.cpp
    data/state/index_file_test.cpp
    data/state/pending_differential_test.cpp
    data/state/tags_test.cpp
    data/state/title_test.cpp
    data/state/excludes_file_test.cpp
    data/state/untracked_test.cpp
    data/state/other_fields_test.cpp
    support/test_repo_test.cpp
  LIBS repoglim_repostate repoglim_test_repo)
