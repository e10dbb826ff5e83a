// A home folder of its own for a test, so that the contributor's Git and program settings
// never reach the code under test or a program a test starts.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "support/temp_dir.h"

namespace rg::test {

// An empty folder that serves as HOME, with XDG_CONFIG_HOME at its `.config` (where git looks
// by default), so the user files git and the program read are those a test writes there.
class TestHome {
 public:
  TestHome();  // a new folder, removed with everything in it at the end of its scope
  // The home `path` that another process made, which this one only uses.
  explicit TestHome(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }
  // HOME and XDG_CONFIG_HOME set to this folder, USERPROFILE removed: the changes RunSpec::env
  // takes for a program that runs with this home.
  std::map<std::string, std::optional<std::string>> env() const;

 private:
  std::unique_ptr<TempDir> owned_;  // null for a home another process made
  std::filesystem::path path_;
};

// Points this process's HOME and XDG_CONFIG_HOME at an empty TestHome kept until the process
// ends, removes USERPROFILE and sets GIT_CONFIG_NOSYSTEM, so the code under test and every
// program a test starts (which inherits the environment) see no user or system settings. The
// tests' main calls it before any test runs; later calls return the same home. A test program
// started by one that has its home (a death test's child, which ends without removing
// anything) uses that home instead of making its own.
const TestHome& isolate_home();

}  // namespace rg::test
