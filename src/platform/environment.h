// The process environment and the user's home directory, behind a seam so tests can give fixed
// answers.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace rg {

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value as its bytes (not necessarily UTF-8); absent when it is not set.
  virtual std::optional<std::string> get(const std::string& name) const = 0;
  // The current user's home directory from the password database; absent when there is none.
  virtual std::optional<std::string> password_database_home() const = 0;
};

// The real environment of this process.
class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override;
  std::optional<std::string> password_database_home() const override;
};

// Fixed answers, for tests.
class FixedEnvironment final : public Environment {
 public:
  std::map<std::string, std::string> variables;
  std::optional<std::string> password_home;

  std::optional<std::string> get(const std::string& name) const override;
  std::optional<std::string> password_database_home() const override { return password_home; }
};

// USERPROFILE when set and not empty, else HOME when set and not empty, else the password
// database's entry; absent when none gives one.
std::optional<std::filesystem::path> home_directory(const Environment& env);

}  // namespace rg
