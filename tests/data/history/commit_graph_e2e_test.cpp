// Damaged but well-formed commit graphs, through the program: the walk decodes every commit
// object anyway, so a graph that disagrees with them must not change a single fact.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "graph_file.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg {
namespace {

namespace fs = std::filesystem;

// A small packed history with two octopus merges: one on main, and one on a side branch that
// HEAD does not reach, whose extra-edge list the graph stores right after main's.
class OctopusHistory : public test::TestRepo {
 public:
  OctopusHistory() {
    commit("base");
    for (const char* branch : {"x", "y", "z"}) {
      run({"checkout", "-q", "-b", branch, "main"});
      commit(branch);
    }
    run({"checkout", "-q", "main"});
    commit("main1");
    merge("octopus", {"x", "y", "z"});
    commit("tip");
    for (const char* branch : {"s1", "s2", "s3"}) {
      run({"checkout", "-q", "-b", branch, "main~3"});
      commit(branch);
    }
    // Edge lists are stored in id order: the side octopus must sort after main's.
    run({"checkout", "-q", "s1"});
    const std::string main_octopus = run({"rev-parse", "main~1"});
    for (int attempt = 0; attempt < 64; ++attempt) {
      merge("side octopus " + std::to_string(attempt), {"s2", "s3"});
      if (run({"rev-parse", "HEAD"}) > main_octopus) break;
      run({"reset", "-q", "--hard", "HEAD~1"});
    }
    run({"checkout", "-q", "main"});
    run({"repack", "-q", "-a", "-d"});
    run({"prune-packed"});
  }

  fs::path info() const { return path() / ".git/objects/info"; }

 private:
  int64_t next_time() { return 1'600'000'000 + 60 * ++ticks_; }
  void commit(const std::string& name) {
    write(name + ".txt", name + "\n");
    test::TestRepo::commit(name, next_time());
  }
  void merge(const std::string& message, const std::vector<std::string>& branches) {
    std::string date = "@" + std::to_string(next_time()) + " +0000";
    std::vector<std::string> args{"merge", "-q", "--no-ff", "-m", message};
    args.insert(args.end(), branches.begin(), branches.end());
    run(args, {{"GIT_AUTHOR_DATE", date}, {"GIT_COMMITTER_DATE", date}});
  }

  int ticks_ = 0;
};

// A single graph file, parsed enough to damage one commit's entry.
struct GraphFile {
  std::string bytes;
  size_t ids = 0, data = 0, edges = 0;
  uint32_t count = 0;

  explicit GraphFile(std::string b) : bytes(std::move(b)) {
    ids = test::chunk_offset(bytes, "OIDL");
    data = test::chunk_offset(bytes, "CDAT");
    edges = test::chunk_offset(bytes, "EDGE");
    count = static_cast<uint32_t>(test::be(bytes, test::chunk_offset(bytes, "OIDF") + 255 * 4, 4));
  }
  std::string id_at(uint32_t pos) const { return bytes.substr(ids + size_t{pos} * 20, 20); }
  uint32_t position(const std::string& hex) const {
    std::string raw;
    for (size_t i = 0; i < hex.size(); i += 2)
      raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    for (uint32_t pos = 0; pos < count; ++pos)
      if (id_at(pos) == raw) return pos;
    ADD_FAILURE() << hex << " is not in the graph";
    return 0;
  }
  size_t first_parent(uint32_t pos) const { return data + size_t{pos} * 36 + 20; }
  // The index of the first entry of the extra-edge list of the octopus at `pos`.
  uint32_t edge_list(uint32_t pos) const {
    return static_cast<uint32_t>(test::be(bytes, first_parent(pos) + 4, 4)) & 0x7fffffff;
  }
};

std::vector<std::string> json_run(const fs::path& repo) {
  // Every commit diffed, so that the churn does not depend on timing.
  test::RunResult r = test::run_repoglim({"-o", "json", "--churn-pool-size", "1000"}, repo);
  return {std::to_string(r.exit_code), r.out, r.err};
}

TEST(DamagedCommitGraph, EveryRowGivesTheRunWithoutAGraph) {
  OctopusHistory repo;
  const std::vector<std::string> without = json_run(repo.path());
  ASSERT_EQ(without[0], "0") << without[2];
  repo.run({"commit-graph", "write", "--reachable"});
  const fs::path file = repo.info() / "commit-graph";
  const std::string sound = test::read_file(file);
  ASSERT_EQ(json_run(repo.path()), without);

  auto id = [&](const std::string& rev) { return repo.run({"rev-parse", rev}); };
  const std::string tip = id("main"), octopus = id("main~1"), main1 = id("main~1^1"),
                    side = id("s1");
  // Each row leaves the graph in its state: the single file edited, or a chain.
  auto edited = [&](std::function<void(GraphFile&)> damage) {
    return [&sound, &file, damage] {
      GraphFile graph(sound);
      damage(graph);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << graph.bytes;
    };
  };
  auto chain_without_its_top_layer = [&] {
    fs::remove(file);
    test::RunSpec lower;
    lower.argv = {"git", "commit-graph", "write", "--split=no-merge", "--stdin-commits"};
    lower.cwd = repo.path();
    lower.stdin_text = main1 + "\n";
    ASSERT_EQ(test::run(lower).exit_code, 0);
    repo.run({"commit-graph", "write", "--reachable", "--split=no-merge"});
    const std::string chain = test::read_file(repo.info() / "commit-graphs/commit-graph-chain");
    ASSERT_EQ(std::count(chain.begin(), chain.end(), '\n'), 2) << chain;
    ASSERT_TRUE(fs::remove(repo.info() / "commit-graphs" /
                           ("graph-" + chain.substr(chain.size() - 41, 40) + ".graph")));
  };
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a parent that is the commit itself", edited([&](GraphFile& g) {
         test::put_be32(g.bytes, g.first_parent(g.position(tip)), g.position(tip));
       })},
      {"a parent that is a descendant", edited([&](GraphFile& g) {
         test::put_be32(g.bytes, g.first_parent(g.position(octopus)), g.position(tip));
       })},
      {"an id changed in place, the table still sorted", edited([&](GraphFile& g) {
         uint32_t pos = g.position(main1);
         std::string changed = g.id_at(pos);
         changed[19] = static_cast<char>(changed[19] ^ 1);
         ASSERT_TRUE(pos == 0 || g.id_at(pos - 1) < changed);
         ASSERT_TRUE(pos + 1 == g.count || changed < g.id_at(pos + 1));
         g.bytes.replace(g.ids + size_t{pos} * 20, 20, changed);
       })},
      {"an extra-edge list without its terminator", edited([&](GraphFile& g) {
         uint32_t first = g.edge_list(g.position(octopus));
         // Main's octopus has four parents: three in its list, the last one flagged.
         ASSERT_EQ(g.edge_list(g.position(side)), first + 3);
         size_t last = g.edges + size_t{first + 2} * 4;
         test::put_be32(g.bytes, last,
                        static_cast<uint32_t>(test::be(g.bytes, last, 4)) & 0x7fffffff);
       })},
      {"a chain naming a missing layer", chain_without_its_top_layer},
  };
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_EQ(json_run(repo.path()), without);
  }
}

}  // namespace
}  // namespace rg
