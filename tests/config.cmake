# Tests of the configuration record and file, and of the merge into the run's options.
repoglim_add_tests(config_tests
  SOURCES cli/config_test.cpp cli/config_file_test.cpp cli/merge_options_test.cpp
  LIBS repoglim_config)
