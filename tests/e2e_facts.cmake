repoglim_add_tests(summary_facts_e2e_tests
  SOURCES data/summary_facts_e2e_test.cpp
  LIBS repoglim_model repoglim_test_repo
  E2E)
