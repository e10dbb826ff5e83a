repoglim_add_tests(stats_tests
  SOURCES data/language_stats_test.cpp
  LIBS repoglim_stats)
