/*
 * Gives the process a home folder of its own and points its environment there. The first
 * isolate_home() call chooses between the folder named by an inherited variable and a new one,
 * then exports that choice for child processes along with the map env() returns; later calls skip
 * all of this.
 */
#include "support/home.h"

#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace rg::test {

namespace {

// Set to the home of the test program that made it, for the test programs it starts.
constexpr const char* kHomeVariable = "REPOGLIM_TEST_HOME";

TestHome make_home() {
  if (const char* inherited = std::getenv(kHomeVariable); inherited != nullptr && *inherited)
    return TestHome(inherited);
  return TestHome();
}

}  // namespace

TestHome::TestHome() : owned_(std::make_unique<TempDir>()), path_(owned_->path()) {
  // `path_` can be read from `owned_` because the header declares `owned_` first, and members are
  // initialized in that order.
  std::filesystem::create_directories(path_ / ".config");
}

std::map<std::string, std::optional<std::string>> TestHome::env() const {
  return {{"HOME", path().string()},
          {"XDG_CONFIG_HOME", (path() / ".config").string()},
          {"USERPROFILE", std::nullopt}};
}

const TestHome& isolate_home() {
  static const TestHome home = make_home();
  // Runs after `home` exists and once only; if it throws, the static stays uninitialized and the
  // next call tries again.
  static const bool applied = [] {
    if (setenv(kHomeVariable, home.path().c_str(), 1) != 0)
      throw std::runtime_error(std::string("cannot set ") + kHomeVariable);
    for (const auto& [name, value] : home.env()) {
      int rc = value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
      if (rc != 0) throw std::runtime_error("cannot set " + name);
    }
    if (setenv("GIT_CONFIG_NOSYSTEM", "1", 1) != 0)
      throw std::runtime_error("cannot set GIT_CONFIG_NOSYSTEM");
    return true;
  }();
  (void)applied;
  return home;
}

}  // namespace rg::test
