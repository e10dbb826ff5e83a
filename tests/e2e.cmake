# End-to-end tests: the built binary run with temporary configuration files and environments.
repoglim_add_tests(e2e_config_tests
  SOURCES e2e/config_e2e_test.cpp
  LIBS repoglim_test_repo
  E2E)
