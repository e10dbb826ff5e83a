# fileio: the one way the program and the line counter open and read files: regular files only
# and never blocking, or a file the user named; reads with a size limit; read-only mappings.
# A library of its own: it uses nothing of the app or of cotal.
add_library(fileio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/mapping.cpp
)
repoglim_defaults(fileio)
target_include_directories(fileio
  PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include
  PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src)
