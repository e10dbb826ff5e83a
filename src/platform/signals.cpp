/*
 * Ignores SIGPIPE in this process and names it as the signal that children reset.
 */
#include "platform/signals.h"

namespace rg {

void ignore_sigpipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

sigset_t child_default_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

}  // namespace rg
