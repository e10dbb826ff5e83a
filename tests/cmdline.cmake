# Tests of the command line: the parser module, the program's command model and help, the
# completion scripts (run in the real shells where they are installed) and the listings.
repoglim_add_tests(cmdline_tests
  SOURCES cli/arg_parser_test.cpp cli/command_line_test.cpp cli/completion_test.cpp cli/listings_test.cpp
          cli/parse_count_test.cpp
  LIBS repoglim_cmdline)

# The same behaviours through the built program: statuses, streams, listings, write failures.
repoglim_add_tests(cmdline_e2e_tests
  SOURCES cli/command_line_e2e_test.cpp
  E2E)
