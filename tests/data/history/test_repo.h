// Small repositories made with the git command for the history tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace rg::test {

// Keeps the Git library away from the user's and the system's configuration.
void isolate_git_library();

struct Person {
  std::string name = "Ada Tester";
  std::string email = "ada@example.com";
};

class TestRepo {
 public:
  TestRepo();  // an empty repository on branch "main"
  explicit TestRepo(const std::vector<std::string>& init_args);

  const std::filesystem::path& path() const { return dir_.path(); }
  void write(const std::string& relative, const std::string& content) const {
    dir_.write(relative, content);
  }
  std::string run_git(const std::vector<std::string>& args,
                      const std::map<std::string, std::optional<std::string>>& env = {}) const;

  // Stages everything and commits it (empty commits allowed) with the message kept verbatim,
  // dated `seconds` after 1970 in UTC; returns the new commit's id.
  std::string commit(const std::string& message, int64_t seconds, const Person& author = {}) const;

  // Writes an object of `type` with `content` as given, without git's checks, so that broken
  // objects can be made; returns its id.
  std::string write_object(const std::string& type, const std::string& content) const;

 private:
  TempDir dir_;
};

}  // namespace rg::test
