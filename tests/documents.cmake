repoglim_add_tests(document_writer_tests
  SOURCES render/float_text_test.cpp render/json_writer_test.cpp render/yaml_emitter_test.cpp
  LIBS repoglim_doc_writers)

# The documents are part of the summary printer (they share its time texts).
repoglim_add_tests(info_document_tests
  SOURCES render/info_document_test.cpp
  LIBS repoglim_render)

repoglim_add_tests(documents_e2e_tests SOURCES render/documents_e2e_test.cpp
  LIBS repoglim_test_repo E2E)
