# repoglim_license: the License field and the licence-file scan, on the licence matcher.
add_library(repoglim_license STATIC
  data/license.cpp
  data/license_files.cpp
)
repoglim_defaults(repoglim_license)
target_link_libraries(repoglim_license PUBLIC repoglim_util repoglim_language PRIVATE permatch)
