# repoglim_platform: console set-up, environment and home directory, the buffered
# standard-output writer, the error report's text, signal dispositions, the start of other
# programs and the crash-report hook. (Whole-file reads, of user-named files too, are
# util/file_read over fileio.)
add_library(repoglim_platform STATIC
  platform/console.cpp
  platform/crash_report.cpp
  platform/environment.cpp
  platform/error_report.cpp
  platform/fd_writer.cpp
  platform/process.cpp
  platform/signals.cpp
)
repoglim_defaults(repoglim_platform)
target_compile_definitions(repoglim_platform PRIVATE REPOGLIM_VERSION="${PROJECT_VERSION}")
target_link_libraries(repoglim_platform PUBLIC repoglim_util PkgConfig::FMT)
