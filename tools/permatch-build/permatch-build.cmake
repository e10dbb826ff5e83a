# The corpus builder: a host tool linked to permatch's own preprocessing and scoring, so corpus
# and queries share every step. Not part of a normal build; regenerate the committed corpus with
#   cmake --build <build folder> --target permatch-corpus
# The XML is read only by this tool (libexpat).

pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)

set(PERMATCH_LICENSE_XML ${PROJECT_SOURCE_DIR}/../shared/spdx-license-list-xml/src
    CACHE PATH "Folder of the licence list's XML files that permatch-corpus reads")

set(_pmb ${CMAKE_CURRENT_LIST_DIR})
add_library(permatch_builder STATIC EXCLUDE_FROM_ALL
  ${_pmb}/license_xml.cpp
  ${_pmb}/corpus_writer.cpp
  ${_pmb}/build_corpus.cpp
)
repoglim_defaults(permatch_builder)
target_include_directories(permatch_builder PUBLIC ${_pmb})
target_link_libraries(permatch_builder PUBLIC permatch PRIVATE PkgConfig::EXPAT PkgConfig::ZSTD)

add_executable(permatch-build EXCLUDE_FROM_ALL ${_pmb}/main.cpp)
repoglim_defaults(permatch-build)
target_link_libraries(permatch-build PRIVATE permatch_builder)

add_custom_target(permatch-corpus
  COMMAND permatch-build ${PERMATCH_LICENSE_XML} ${PERMATCH_CORPUS}
  DEPENDS permatch-build
  COMMENT "Building the licence corpus from ${PERMATCH_LICENSE_XML}"
  VERBATIM)
