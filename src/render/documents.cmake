# repoglim_doc_writers: the JSON writer, the YAML emitter and the float text they share.
add_library(repoglim_doc_writers STATIC
  render/float_text.cpp
  render/json_writer.cpp
  render/yaml_emitter.cpp
)
repoglim_defaults(repoglim_doc_writers)
target_link_libraries(repoglim_doc_writers PUBLIC repoglim_util PkgConfig::FMT)
