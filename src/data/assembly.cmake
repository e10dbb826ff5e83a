# repoglim_assembly: assemble_info, the one entry of the repository facts, with the statistics
# thread, the manifest scan and every field adder.
add_library(repoglim_assembly STATIC data/assembly.cpp)
repoglim_defaults(repoglim_assembly)
target_link_libraries(repoglim_assembly
  PUBLIC repoglim_repostate repoglim_history repoglim_manifest repoglim_stats repoglim_util
)
