/*
 * Ends the process on a fault, through the installed handler or else with a message on standard
 * error.
 */
#include "util/fault.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace rg {
namespace {
std::atomic<FaultHandler> g_handler{nullptr};

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    // A failed write is dropped, as the process is about to end anyway.
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}
}  // namespace

void set_fault_handler(FaultHandler handler) { g_handler.store(handler); }

void fault(std::string_view message) {
  if (FaultHandler handler = g_handler.load()) handler(message);
  write_all(2, "repoglim: program fault: ");
  write_all(2, message);
  write_all(2, "\n");
  // Skips static destructors and atexit functions.
  std::_Exit(kFaultExitStatus);
}

}  // namespace rg
