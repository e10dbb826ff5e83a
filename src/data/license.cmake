# repoglim_license: the License field and the licence-file scan, on the licence matcher.
add_library(repoglim_license STATIC
  data/license.cpp
  data/license_files.cpp
)
repoglim_defaults(repoglim_license)
target_link_libraries(repoglim_license PUBLIC repoglim_util repoglim_model PRIVATE permatch)

# The benchmark driver of bench/license; not part of the test run.
if(REPOGLIM_BENCH)
  add_executable(license_bench ${PROJECT_SOURCE_DIR}/bench/license_bench.cpp)
  repoglim_defaults(license_bench)
  target_link_libraries(license_bench PRIVATE repoglim_license permatch)
endif()
