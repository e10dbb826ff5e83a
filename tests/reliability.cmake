# Reliability: the regression tests of fuzz findings (each in its area's style, against that
# area's library) and the hostile repositories and work trees, run against the built program.
repoglim_add_tests(reliability_walk_tests
  SOURCES reliability/glob_regression_test.cpp
  LIBS cotal_walk)
target_include_directories(reliability_walk_tests PRIVATE ${PROJECT_SOURCE_DIR}/cotal/src)

repoglim_add_tests(reliability_util_tests
  SOURCES reliability/file_read_regression_test.cpp
  LIBS repoglim_util)

repoglim_add_tests(reliability_manifest_tests
  SOURCES reliability/manifest_regression_test.cpp
  LIBS repoglim_manifest)

repoglim_add_tests(hostile_e2e_tests
  SOURCES reliability/hostile_repository_test.cpp reliability/hostile_worktree_test.cpp
  LIBS repoglim_test_repo PkgConfig::ZLIB
  E2E)
