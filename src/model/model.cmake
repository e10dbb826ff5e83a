# repoglim_model: the vocabulary the command line, the assembly and the printer share: value
# lists, the language table, the option records, the package manifest and the Info record. The
# table's C++ is generated at build time from data/languages.tsv and one logo file per language;
# the generator fails the build when the data breaks a rule of the table. Each row names its
# line-counter language by cotal's value name, which the generator looks up in cotal's own table.

set(REPOGLIM_LANGUAGE_TSV ${PROJECT_SOURCE_DIR}/data/languages.tsv)
set(REPOGLIM_ENGINE_TSV ${COTAL_DIR}/data/languages.tsv)
set(REPOGLIM_LANGUAGE_GEN ${PROJECT_SOURCE_DIR}/tools/gen_languages.py)
set(REPOGLIM_LANGUAGE_OUT ${CMAKE_CURRENT_BINARY_DIR}/model/generated)

# The logo files follow from the table's output-name column; re-read the table when it changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${REPOGLIM_LANGUAGE_TSV})
file(STRINGS ${REPOGLIM_LANGUAGE_TSV} _language_rows ENCODING UTF-8 REGEX "^[0-9]")
set(REPOGLIM_LANGUAGE_LOGOS)
foreach(_row IN LISTS _language_rows)
  string(REPLACE "\t" ";" _cells "${_row}")
  list(GET _cells 3 _output_name)
  list(APPEND REPOGLIM_LANGUAGE_LOGOS ${PROJECT_SOURCE_DIR}/data/logos/${_output_name}.logo)
endforeach()

file(MAKE_DIRECTORY ${REPOGLIM_LANGUAGE_OUT})
add_custom_command(
  OUTPUT ${REPOGLIM_LANGUAGE_OUT}/language_enum.inc ${REPOGLIM_LANGUAGE_OUT}/language_table.inc
  COMMAND ${Python3_EXECUTABLE} ${REPOGLIM_LANGUAGE_GEN} ${REPOGLIM_LANGUAGE_TSV}
          ${REPOGLIM_ENGINE_TSV} ${PROJECT_SOURCE_DIR}/data/logos ${REPOGLIM_LANGUAGE_OUT}/language_enum.inc
          ${REPOGLIM_LANGUAGE_OUT}/language_table.inc
  DEPENDS ${REPOGLIM_LANGUAGE_GEN} ${REPOGLIM_LANGUAGE_TSV} ${REPOGLIM_ENGINE_TSV}
          ${REPOGLIM_LANGUAGE_LOGOS}
  COMMENT "Generating the language table"
  VERBATIM)

add_library(repoglim_model STATIC
  model/value_lists.cpp
  model/language.cpp
  ${REPOGLIM_LANGUAGE_OUT}/language_enum.inc
  ${REPOGLIM_LANGUAGE_OUT}/language_table.inc
)
repoglim_defaults(repoglim_model)
target_include_directories(repoglim_model PUBLIC ${REPOGLIM_LANGUAGE_OUT})
target_link_libraries(repoglim_model PUBLIC repoglim_util)
