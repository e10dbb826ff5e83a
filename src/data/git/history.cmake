# repoglim_history: repository discovery, the commit walk, mailmap, co-authors, the churn worker
# and the history fields.
add_library(repoglim_history STATIC
  data/git/git_lib.cpp
  data/git/repository.cpp
)
repoglim_defaults(repoglim_history)
target_link_libraries(repoglim_history
  PUBLIC repoglim_util repoglim_language PkgConfig::LIBGIT2 Threads::Threads
)
