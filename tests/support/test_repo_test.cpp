#include "support/test_repo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "data/state/state_fields.h"

namespace rg::test {
namespace {

// A fixture that cannot be opened ends its own test, not the whole program (a null handle read
// by the field under test used to crash every test after it).
TEST(TestRepo, OpenOfAFixtureThatIsNoRepositoryFailsThatTestAlone) {
  TestRepo repo;
  std::filesystem::remove_all(repo.path() / ".git");
  try {
    (void)pending_in(repo);
    ADD_FAILURE() << "opened a folder that holds no repository";
  } catch (const std::runtime_error& e) {
    const std::string expected =
        "cannot open the test repository at " + repo.path().string() + ": ";
    EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
  }
}

}  // namespace
}  // namespace rg::test
