# repoglim_doc_writers: the JSON writer, the YAML emitter and the float text they share.
add_library(repoglim_doc_writers STATIC
  render/float_text.cpp
  render/json_writer.cpp
  render/yaml_emitter.cpp
)
repoglim_defaults(repoglim_doc_writers)
target_link_libraries(repoglim_doc_writers PUBLIC repoglim_util PkgConfig::FMT)

# repoglim_documents: the Info as a JSON or YAML document.
if(TARGET repoglim_language)
  add_library(repoglim_documents STATIC render/info_document.cpp)
  repoglim_defaults(repoglim_documents)
  target_link_libraries(repoglim_documents PUBLIC repoglim_doc_writers repoglim_language)
endif()
