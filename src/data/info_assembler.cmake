# repoglim_info_assembler: the builder of the Info, which the assembly and the field adders of
# the history and state areas take and return; on its own so that they share it without a cycle.
add_library(repoglim_info_assembler STATIC data/info_assembler.cpp)
repoglim_defaults(repoglim_info_assembler)
target_link_libraries(repoglim_info_assembler PUBLIC repoglim_model)
