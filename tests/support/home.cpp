#include "support/home.h"

#include <stdlib.h>

#include <stdexcept>

namespace rg::test {

TestHome::TestHome() { std::filesystem::create_directories(dir_.path() / ".config"); }

std::map<std::string, std::optional<std::string>> TestHome::env() const {
  return {{"HOME", path().string()},
          {"XDG_CONFIG_HOME", (path() / ".config").string()},
          {"USERPROFILE", std::nullopt}};
}

const TestHome& isolate_home() {
  static const TestHome home;
  static const bool applied = [] {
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
