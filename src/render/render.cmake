# repoglim_render: the summary printer: set-up, field texts, logo layout and styled text.

pkg_check_modules(STB QUIET IMPORTED_TARGET GLOBAL stb)
if(NOT STB_FOUND)
  # Debian's libstb-dev ships its .pc file only in some releases; the header and library are
  # always at these places.
  find_path(STB_IMAGE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
  find_library(STB_LIBRARY stb REQUIRED)
  add_library(repoglim_stb INTERFACE)
  target_include_directories(repoglim_stb INTERFACE ${STB_IMAGE_DIR})
  target_link_libraries(repoglim_stb INTERFACE ${STB_LIBRARY})
  add_library(PkgConfig::STB ALIAS repoglim_stb)
endif()

add_library(repoglim_render STATIC
  render/styled_text.cpp
  render/language_chips.cpp
  render/info_lines.cpp
  render/picture.cpp
  render/summary_printer.cpp
  render/ascii/logo.cpp
  render/fields/number_format.cpp
  render/fields/time_text.cpp
  render/fields/text_fields.cpp
  render/fields/languages.cpp
  render/fields/authors.cpp
  render/fields/activity.cpp
  render/fields/churn.cpp
  render/info_document.cpp
)
repoglim_defaults(repoglim_render)
target_link_libraries(repoglim_render
  PUBLIC repoglim_model repoglim_doc_writers repoglim_util PkgConfig::FMT
  PRIVATE PkgConfig::STB PkgConfig::WEBP)
