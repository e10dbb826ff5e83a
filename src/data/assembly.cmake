# repoglim_assembly: assemble_info, the one entry of the repository facts, with the statistics
# thread, the manifest scan and every field adder.
add_library(repoglim_assembly STATIC data/assembly.cpp)
repoglim_defaults(repoglim_assembly)
target_link_libraries(repoglim_assembly
  PUBLIC repoglim_repostate repoglim_history repoglim_info_assembler repoglim_manifest
         repoglim_stats repoglim_license repoglim_util
  PRIVATE repoglim_platform
)

# The benchmark driver of bench/assembly; not part of the test run.
if(REPOGLIM_BENCH)
  add_executable(assembly_bench ${PROJECT_SOURCE_DIR}/bench/assembly_bench.cpp)
  repoglim_defaults(assembly_bench)
  target_link_libraries(assembly_bench PRIVATE repoglim_assembly repoglim_platform)
endif()
