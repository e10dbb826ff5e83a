# permatch-identify: the helper of tools/validate-corpus/validate-corpus; built on request only.
add_executable(permatch-identify EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/identify.cpp)
repoglim_defaults(permatch-identify)
target_link_libraries(permatch-identify PRIVATE permatch)
