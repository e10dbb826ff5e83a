# The fuzz targets: one libFuzzer executable per parser of outside input, built only with
# -DREPOGLIM_FUZZ=ON in a build folder of their own, with clang++-14:
#
#   cmake -S . -B build/fuzz -G Ninja -DREPOGLIM_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
#         -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
#   cmake --build build/fuzz
#
# The top-level file adds the coverage and sanitizer flags to every target. Here the default
# build is narrowed to the fuzz targets, so an area that clang cannot build yet stops only the
# fuzzers that link it. bench/fuzz and scripts/fuzz-smoke run them.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "REPOGLIM_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++-14")
endif()

# Everything defined so far builds only when a fuzz target needs it.
foreach(dir ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS _targets)
    get_target_property(_type ${t} TYPE)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      set_target_properties(${t} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
  endforeach()
endforeach()

set(REPOGLIM_FUZZERS "" CACHE INTERNAL "")
add_custom_target(fuzzers)

# repoglim_add_fuzzer(NAME LIBS target ... [INCLUDES dir ...])
# Builds fuzz/<NAME>_fuzzer.cpp into <NAME>_fuzzer. A missing source or library fails the
# configure: a fuzz target left out quietly would take its parser out of every fuzz run.
function(repoglim_add_fuzzer name)
  cmake_parse_arguments(F "" "" "LIBS;INCLUDES" ${ARGN})
  foreach(lib IN LISTS F_LIBS)
    if(NOT TARGET ${lib})
      message(FATAL_ERROR "fuzz: ${name} links ${lib}, which is no target")
    endif()
  endforeach()
  add_executable(${name}_fuzzer ${PROJECT_SOURCE_DIR}/fuzz/${name}_fuzzer.cpp)
  repoglim_defaults(${name}_fuzzer)
  target_include_directories(${name}_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/src
                             ${PROJECT_SOURCE_DIR}/fuzz ${F_INCLUDES})
  target_link_libraries(${name}_fuzzer PRIVATE ${F_LIBS})
  target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name}_fuzzer)
  set(REPOGLIM_FUZZERS ${REPOGLIM_FUZZERS} ${name} CACHE INTERNAL "")
endfunction()

repoglim_add_fuzzer(strictjson LIBS strictjson)
repoglim_add_fuzzer(npm_manifest LIBS repoglim_manifest)
repoglim_add_fuzzer(toml_manifest LIBS repoglim_manifest)
repoglim_add_fuzzer(semver LIBS repoglim_manifest)
repoglim_add_fuzzer(glob LIBS cotal_walk INCLUDES ${PROJECT_SOURCE_DIR}/cotal/src)
repoglim_add_fuzzer(ignore_file LIBS cotal_walk)
repoglim_add_fuzzer(mailmap LIBS repoglim_history)
repoglim_add_fuzzer(trailers LIBS repoglim_history)
repoglim_add_fuzzer(commit_header LIBS repoglim_history)
repoglim_add_fuzzer(remote_url LIBS repoglim_repostate)
repoglim_add_fuzzer(refspec LIBS repoglim_repostate)
repoglim_add_fuzzer(pack_reader LIBS repoglim_objects)
repoglim_add_fuzzer(index_file LIBS repoglim_repostate)
repoglim_add_fuzzer(attributes LIBS repoglim_repostate)
repoglim_add_fuzzer(commit_graph LIBS repoglim_history)
repoglim_add_fuzzer(config LIBS repoglim_config)
repoglim_add_fuzzer(decode_text LIBS cotal INCLUDES ${PROJECT_SOURCE_DIR}/cotal/src)
repoglim_add_fuzzer(count_text LIBS cotal INCLUDES ${PROJECT_SOURCE_DIR}/cotal/src)
repoglim_add_fuzzer(notebook LIBS cotal INCLUDES ${PROJECT_SOURCE_DIR}/cotal/src)
repoglim_add_fuzzer(language_detection LIBS cotal INCLUDES ${PROJECT_SOURCE_DIR}/cotal/src)
repoglim_add_fuzzer(token_matcher LIBS cotal INCLUDES ${PROJECT_SOURCE_DIR}/cotal/src)
repoglim_add_fuzzer(tag_patterns LIBS cotal PkgConfig::PCRE2
                    INCLUDES ${PROJECT_SOURCE_DIR}/cotal/src)
repoglim_add_fuzzer(logo_layout LIBS repoglim_render)
repoglim_add_fuzzer(msgpack_store LIBS permatch PkgConfig::ZSTD)
repoglim_add_fuzzer(license_preprocess LIBS permatch INCLUDES ${PROJECT_SOURCE_DIR}/permatch/src)

# The list the scripts read: one target name a line.
list(JOIN REPOGLIM_FUZZERS "\n" _fuzzer_lines)
file(WRITE ${CMAKE_BINARY_DIR}/fuzzers.txt "${_fuzzer_lines}\n")
