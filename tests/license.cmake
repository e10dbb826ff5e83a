# The License field and the licence-file scan, against the built-in corpus.
repoglim_add_tests(license_tests
  SOURCES license/license_test.cpp
  LIBS repoglim_license permatch)
