// A real run's documents read back by independent parsers.
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_repo.h"

namespace rg {
namespace {

// A small repository with a manifest, a tag, a licence and two languages.
class DocumentRun : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.write(
        "package.json",
        R"({"name":"demo","description":"A demo: with \"quotes\" and émoji 🍇","version":"1.0",)"
        R"("dependencies":{"a":"1","b":"2"}})");
    repo.write("src/main.rs", "fn main() {\n    println!(\"hi\");\n}\n");
    repo.write("tool.py", "print('x')\n");
    repo.commit("first", test::kFixtureDate);
    repo.run_git({"tag", "1.0"});  // a version that reads as a float in YAML
  }
  test::TestRepo repo;
};

// Python reads both documents; the script prints "same" when they hold the same structure with
// every scalar's text equal (YAML read without typing, JSON scalars turned into their texts).
constexpr const char* kCompare = R"PY(
import json, sys, yaml
j = json.load(open(sys.argv[1], encoding="utf-8"))
y = yaml.load(open(sys.argv[2], encoding="utf-8"), Loader=yaml.BaseLoader)
def text(v):
    if v is None: return "null"
    if v is True: return "true"
    if v is False: return "false"
    if isinstance(v, float): return repr(v)
    return str(v)
def same(a, b, path):
    if isinstance(a, dict):
        assert isinstance(b, dict) and list(a) == list(b), path
        for k in a: same(a[k], b[k], path + "/" + k)
    elif isinstance(a, list):
        assert isinstance(b, list) and len(a) == len(b), path
        for i, (x, z) in enumerate(zip(a, b)): same(x, z, path + "/" + str(i))
    else:
        assert text(a) == b or (isinstance(a, float) and float(b) == a), (path, a, b)
same(j, y, "")
kinds = [list(f)[0] for f in j["infoFields"]]
assert "DescriptionInfo" in kinds and "LanguagesInfo" in kinds, kinds
print("same")
)PY";

TEST_F(DocumentRun, JsonAndYamlReadBackAsTheSameDocument) {
  auto json = test::run_repoglim({"-o", "json"}, repo.path());
  ASSERT_EQ(json.exit_code, 0) << json.err;
  ASSERT_FALSE(json.out.empty());
  EXPECT_EQ(json.out.back(), '}');  // no line break after the document
  auto yaml = test::run_repoglim({"-o", "yaml"}, repo.path());
  ASSERT_EQ(yaml.exit_code, 0) << yaml.err;
  EXPECT_EQ(yaml.out.back(), '\n');
  EXPECT_EQ(yaml.out.find("---"), std::string::npos);
  EXPECT_NE(yaml.out.find("🍇"), std::string::npos) << "emoji written as it is";
  EXPECT_NE(yaml.out.find("version: '1.0'"), std::string::npos);

  auto json_file = repo.write("out/doc.json", json.out);
  auto yaml_file = repo.write("out/doc.yaml", yaml.out);
  test::RunSpec tool;
  tool.argv = {"/usr/bin/python3", "-m", "json.tool", json_file.string()};
  auto tool_run = test::run(tool);
  EXPECT_EQ(tool_run.exit_code, 0) << tool_run.err;
  test::RunSpec compare_spec;
  compare_spec.argv = {"/usr/bin/python3", "-c", kCompare, json_file.string(), yaml_file.string()};
  auto compare = test::run(compare_spec);
  EXPECT_EQ(compare.out, "same\n") << compare.err;
}

}  // namespace
}  // namespace rg
