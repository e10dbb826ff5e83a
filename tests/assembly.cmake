repoglim_add_tests(assembly_tests
  SOURCES data/assembly/assembly_test.cpp
  LIBS repoglim_assembly repoglim_platform repoglim_test_repo)

repoglim_add_tests(assembly_e2e_tests
  SOURCES data/assembly/assembly_e2e_test.cpp data/assembly/excludes_file_e2e_test.cpp
  LIBS repoglim_test_repo
  E2E)
