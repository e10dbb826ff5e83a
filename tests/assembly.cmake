repoglim_add_tests(assembly_tests
  SOURCES data/assembly/assembly_test.cpp
  LIBS repoglim_assembly)
