# repoglim_config: the configuration file (location, comment stripping, typed reading,
# validation) and the merge of command line, file and defaults into the run's options.
add_library(repoglim_config STATIC
  cli/config.cpp
  cli/config_file.cpp
  cli/merge_options.cpp
)
repoglim_defaults(repoglim_config)
target_link_libraries(repoglim_config PUBLIC repoglim_cmdline repoglim_model repoglim_platform
                      repoglim_util strictjson)
