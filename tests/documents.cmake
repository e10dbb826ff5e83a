repoglim_add_tests(document_writer_tests
  SOURCES render/float_text_test.cpp render/json_writer_test.cpp render/yaml_emitter_test.cpp
  LIBS repoglim_doc_writers)
