# repoglim_cmdline: the command-line model, its parser, help, usage errors, completion scripts
# and the listings that end a run early.
add_library(repoglim_cmdline STATIC
  cli/arg_parser.cpp
  cli/cli_definition.cpp
  cli/completion.cpp
  cli/listings.cpp
  cli/parse_count.cpp
)
repoglim_defaults(repoglim_cmdline)
target_compile_definitions(repoglim_cmdline PRIVATE REPOGLIM_VERSION="${PROJECT_VERSION}")
target_link_libraries(repoglim_cmdline PUBLIC repoglim_model repoglim_util)
