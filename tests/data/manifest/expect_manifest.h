// The check of one row of a manifest reader's table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "model/package_manifest.h"
#include "util/result.h"

namespace rg::test {

// With `expect`, the file at `path` read as exactly that record; without, it failed as
// "Failed to parse <file name> at '<path>'". `what` names the row in a failure.
inline void expect_manifest(const Result<PackageManifest>& m,
                            const std::optional<PackageManifest>& expect,
                            const std::filesystem::path& path, std::string_view what) {
  if (!expect) {
    ASSERT_FALSE(m.ok()) << what;
    EXPECT_EQ(m.error().message(),
              "Failed to parse " + path.filename().string() + " at '" + path.string() + "'")
        << what;
    return;
  }
  ASSERT_TRUE(m.ok()) << what << ": " << m.error().chain().back();
  EXPECT_EQ(m->name, expect->name) << what;
  EXPECT_EQ(m->description, expect->description) << what;
  EXPECT_EQ(m->version, expect->version) << what;
  EXPECT_EQ(m->license, expect->license) << what;
  EXPECT_EQ(m->number_of_dependencies, expect->number_of_dependencies) << what;
  EXPECT_EQ(m->manifest_type, expect->manifest_type) << what;
}

}  // namespace rg::test
