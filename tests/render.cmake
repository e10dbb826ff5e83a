# Tests of the summary printer: field texts, times, styled text, logo layout, set-up, goldens.
repoglim_add_tests(render_tests
  SOURCES
    render/styled_text_test.cpp
    render/number_format_test.cpp
    render/time_text_test.cpp
    render/fields_test.cpp
    render/info_lines_test.cpp
    render/logo_test.cpp
    render/summary_printer_test.cpp
  # The encoders make the test pictures.
  LIBS repoglim_render PkgConfig::STB PkgConfig::WEBP)

# The built program on real repositories made by the tests.
repoglim_add_tests(render_e2e_tests SOURCES render/summary_e2e_test.cpp
  LIBS repoglim_test_repo E2E)
