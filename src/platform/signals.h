// Process-wide signal dispositions.
#pragma once

#include <signal.h>

namespace rg {

// Ignores SIGPIPE, so writing to a closed pipe is a write error (EPIPE) that the writer reports
// instead of a silent kill.
void ignore_sigpipe();

// The signals a child process must get back at their default (an ignored SIGPIPE would be
// inherited through exec): for posix_spawnattr_setsigdefault with POSIX_SPAWN_SETSIGDEF.
sigset_t child_default_signals();

}  // namespace rg
