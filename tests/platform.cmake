# Tests of the platform layer.
repoglim_add_tests(platform_tests
  SOURCES platform/environment_test.cpp platform/fd_writer_test.cpp
          platform/crash_report_test.cpp
          platform/error_report_test.cpp
  LIBS repoglim_platform)
