/*
 * Looks up variables and the home directory, either from the running process or from fixed values,
 * with home_directory trying its sources in order.
 */
#include "platform/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace rg {

std::optional<std::string> ProcessEnvironment::get(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> ProcessEnvironment::password_database_home() const {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no size to suggest; 16384 bytes is then the first try.
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
  while (true) {
    passwd entry{};
    passwd* found = nullptr;
    int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    // Too small a buffer is doubled, from 16384 to 32768 and so on up to 1048576 bytes; ERANGE at
    // that size gives no home directory.
    if (rc == ERANGE && buffer.size() < (size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
      return std::nullopt;
    }
    // pw_dir points into buffer, which is freed on return, so the text is copied out.
    return std::string(found->pw_dir);
  }
}

std::optional<std::string> FixedEnvironment::get(const std::string& name) const {
  auto it = variables.find(name);
  if (it == variables.end()) return std::nullopt;
  return it->second;
}

std::optional<std::filesystem::path> home_directory(const Environment& env) {
  for (const char* name : {"USERPROFILE", "HOME"}) {
    auto value = env.get(name);
    if (value && !value->empty()) return std::filesystem::path(*value);
  }
  if (auto home = env.password_database_home()) return std::filesystem::path(*home);
  return std::nullopt;
}

}  // namespace rg
