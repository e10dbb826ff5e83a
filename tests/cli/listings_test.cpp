/*
 * Covers the listings that replace a normal run, from the parsed arguments through the choice of a
 * listing to the written text. Two print functions are checked directly against a string writer.
 * write_listing is run with a writer that can fail on demand, which shows that it flushes and that
 * errors reach the caller.
 */
#include "cli/listings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_definition.h"
#include "cli/completion.h"
#include "util/writer.h"

namespace rg {
namespace {

// Adds the program name in front, so callers pass only the options. This function returns a value
// and so cannot use the fatal assertions. It records a failure and goes on with an empty Cli.
Cli parsed(std::vector<std::string> args) {
  args.insert(args.begin(), "repoglim");
  ParseOutcome outcome = parse_command_line(args, false, false);
  if (!std::holds_alternative<Cli>(outcome)) {
    ADD_FAILURE() << std::get<EarlyExit>(outcome).text;
    return Cli{};
  }
  return std::move(std::get<Cli>(outcome));
}

// Accepts `budget` writes, then fails every write; its flush fails when asked to.
class FailingWriter final : public Writer {
 public:
  FailingWriter(int budget, bool flush_fails) : budget_(budget), flush_fails_(flush_fails) {}
  Status write(std::string_view bytes) override {
    // The budget counts calls, not bytes: with 3, the fourth write is the first to fail.
    if (budget_-- <= 0) return Error("Broken pipe (os error 32)");
    text_.append(bytes);
    return Ok{};
  }
  Status flush() override {
    // Counted before the failure is decided, so a failed flush counts too.
    ++flushes_;
    if (flush_fails_) return Error("No space left on device (os error 28)");
    return Ok{};
  }
  std::string text_;
  int flushes_ = 0;

 private:
  int budget_;
  bool flush_fails_;
};

TEST(Listings, LanguagesAreTheDisplayNamesInTableOrder) {
  StringWriter out;
  ASSERT_TRUE(print_languages(out).ok());
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = out.text().find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(out.text().substr(start, end - start));
  }
  // After the loop, start is just behind the last line feed. It equals the size only if no
  // unfinished line is left over.
  EXPECT_EQ(start, out.text().size()) << "the list ends with a line feed";
  ASSERT_EQ(lines.size(), 125u);
  EXPECT_EQ(lines.front(), "ABAP");
  for (Language language : values<Language>()) {
    // The enumerator's value is used as the line index, so enum and table must keep the same
    // order.
    EXPECT_EQ(lines[static_cast<size_t>(language)], display_name(language));
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "FORTRAN Legacy"), lines.end());
}

TEST(Listings, PackageManagersAreThreeLines) {
  StringWriter out;
  ASSERT_TRUE(print_package_managers(out).ok());
  EXPECT_EQ(out.text(), "Npm\nCargo\nPyProject\n");
}

// The order of the arguments does not matter. Languages come before package managers, and both
// before completion, so "-p -l" still lists the languages.
TEST(Listings, FirstRequestedShortCutWins) {
  struct Row {
    std::vector<std::string> args;
    std::optional<Listing> listing;
  };
  const Row rows[] = {
      {{}, std::nullopt},
      {{"--no-title", "-o", "json"}, std::nullopt},
      {{"-p", "-l"}, Listing::Languages},
      {{"--generate", "bash", "--languages"}, Listing::Languages},
      {{"--generate", "bash", "-p"}, Listing::PackageManagers},
      {{"--generate", "zsh"}, Listing::Completion},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    EXPECT_EQ(requested_listing(parsed(row.args)), row.listing);
  }
}

TEST(Listings, CompletionListingIsTheScriptOfTheGivenShell) {
  const Cli cli = parsed({"--generate", "fish"});
  FailingWriter out(1000, false);
  ASSERT_TRUE(write_listing(Listing::Completion, cli, out).ok());
  EXPECT_EQ(out.text_, args::completion_script(cli_command(), Shell::Fish));
  // Buffered output could be lost without an error if nobody flushed it, so one flush is expected.
  EXPECT_EQ(out.flushes_, 1);
}

// The chain must hold the writer's own message and nothing else. In the last row the budget is
// large, so the writes pass and the error comes from the flush.
TEST(Listings, WriteAndFlushFailuresAreReturned) {
  struct Row {
    Listing listing;
    int budget;
    bool flush_fails;
    std::string error;
  };
  const Row rows[] = {
      {Listing::Languages, 3, false, "Broken pipe (os error 32)"},
      {Listing::PackageManagers, 0, false, "Broken pipe (os error 32)"},
      {Listing::Completion, 0, false, "Broken pipe (os error 32)"},
      {Listing::Languages, 1000, true, "No space left on device (os error 28)"},
  };
  const Cli cli = parsed({"--generate", "bash"});
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.listing));
    FailingWriter out(row.budget, row.flush_fails);
    const Status status = write_listing(row.listing, cli, out);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().chain(), std::vector<std::string>{row.error});
  }
}

}  // namespace
}  // namespace rg
