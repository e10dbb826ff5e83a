# strictjson: a strict JSON pull reader with byte positions, a nesting limit and duplicate-key
# errors. A library of its own: it depends on nothing of the app (fmt only).
add_library(strictjson STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/reader.cpp
)
repoglim_defaults(strictjson)
target_include_directories(strictjson PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(strictjson PUBLIC PkgConfig::FMT)
