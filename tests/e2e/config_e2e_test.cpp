// The configuration file and the program entry, seen from outside: exit statuses and the
// error text on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "support/config_keys.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_repo.h"

namespace rg::test {
namespace {

// The whole of standard error, not a part of it: context, blank line, then the cause indented by
// four spaces. Comparing it with EXPECT_EQ also catches a second message or a missing newline.
std::string invalid_config(const std::filesystem::path& path, const std::string& cause) {
  return "Error: Invalid config file `" + path.string() + "`\n\nCaused by:\n    " + cause + "\n";
}

// Runs in a folder of its own whose XDG_CONFIG_HOME holds the default configuration file.
class ConfigFile : public testing::Test {
 protected:
  std::filesystem::path default_path() const { return dir_.path() / "repoglim/config.jsonc"; }

  // The file stays in place afterwards, so a later run in the same test still finds it at the
  // default location.
  RunResult run_with(std::string_view content, const std::vector<std::string>& args = {}) {
    dir_.write("repoglim/config.jsonc", content);
    return run(args);
  }

  // The working folder is a plain temporary folder, not a repository. A run with a sound
  // configuration may therefore still end in an error of another kind, and the tests must not
  // expect status 0 from it.
  RunResult run(const std::vector<std::string>& args) {
    return run_repoglim(args, dir_.path(), {{"XDG_CONFIG_HOME", dir_.path().string()}});
  }

  // The file was read and found sound: whatever ends the run, it is not the configuration.
  static void expect_config_accepted(const RunResult& r, std::string_view content) {
    // Looks only for the word "config" in the error text, since the exit status says nothing here
    // about the file.
    EXPECT_EQ(r.err.find("config"), std::string::npos) << content << "\n" << r.err;
    EXPECT_EQ(r.signal, 0);
  }

  TempDir dir_;
};

TEST_F(ConfigFile, ReportsEachValidationRuleUnderTheFilesContext) {
  struct Case {
    const char* content;
    const char* cause;
  };
  // The values sit right at the limits: 16 is the lowest color refused and seven colors are one
  // too many. The second row breaks two rules, with 4 months and color 20, and only the first one
  // is reported.
  const Case cases[] = {
      {R"({"activity-months": 4})", "`activity-months` must be one of 3, 6, 12"},
      {R"({"activity-months": 4, "text-colors": [20]})",
       "`activity-months` must be one of 3, 6, 12"},
      {R"({"color-resolution": 100})", "`color-resolution` must be one of 16, 32, 64, 128, 256"},
      {R"({"ascii-colors": [16]})", "`ascii-colors` must be below 16"},
      {R"({"text-colors": [16]})", "`text-colors` must be below 16"},
      {R"({"text-colors": [1, 2, 3, 4, 5, 6, 7]})", "`text-colors` takes at most 6 colors"},
      {R"({"language-types": []})", "`language-types` takes at least one type"},
  };
  for (const Case& c : cases) {
    RunResult r = run_with(c.content);
    EXPECT_EQ(r.exit_code, 1) << c.content;
    EXPECT_EQ(r.err, invalid_config(default_path(), c.cause)) << c.content;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ConfigFile, ReportsReaderErrorsAtTheirLineAndColumnInTheFileAsWritten) {
  struct Case {
    std::string content;
    std::string cause;
  };
  const Case cases[] = {
      {"/* a block comment\n   over two lines */ {\n  \"Output\": \"json\"\n}",
       std::string("unknown field `Output`, expected ") + kAllConfigKeys + " at line 3 column 10"},
      {"{\n  // the number\n  \"number-of-authors\": -1, # negative\n}",
       "invalid value: integer `-1`, expected u64 at line 3 column 25"},
      {"{\"output\": \"xml\"}",
       "unknown variant `xml`, expected `json` or `yaml` at line 1 column 16"},
      {"{\"no-title\": true,\n \"no-title\": false}",
       "duplicate field `no-title` at line 2 column 11"},
      {"{\"no-title\": null}", "invalid type: null, expected a boolean at line 1 column 17"},
      {"\xef\xbb\xbf{}", "The config file must be a JSON object"},
      {"[1, 2]", "The config file must be a JSON object"},
      {"\f{}", "expected a value at line 1 column 1"},
      {"{}\n{}", "trailing characters at line 2 column 1"},
      {"{} /x", "invalid data"},
      {"{\"no-title\": true", "unexpected end of text while reading an object at line 1 column 17"},
  };
  for (const Case& c : cases) {
    RunResult r = run_with(c.content);
    EXPECT_EQ(r.exit_code, 1) << c.content;
    EXPECT_EQ(r.err, invalid_config(default_path(), c.cause)) << c.content;
  }
}

TEST_F(ConfigFile, EmptyOrCommentOnlyFilesCountAsNoFile) {
  for (const char* content : {"", "\n  \t\n", "// nothing\n# here\n/* at\nall */"}) {
    expect_config_accepted(run_with(content), content);
  }
  // Sound files: comments, trailing commas and comment markers inside strings.
  for (const char* content : {"{ \"no-title\": true, // on\n \"exclude\": [\"a\", \"b\",],\n}",
                              "{\"ascii-input\": \"// # /* not comments */\"}", "{}/"}) {
    // A single slash as the very last character is let through, whereas "{} /x" in the test above
    // is invalid data.
    expect_config_accepted(run_with(content), content);
  }
}

TEST_F(ConfigFile, AFileNamedWithConfigMustBeReadable) {
  const std::filesystem::path missing = dir_.path() / "missing.jsonc";
  RunResult r = run({"--config", missing.string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Error: Failed to read the config file `" + missing.string() +
                       "`\n\nCaused by:\n    No such file or directory (os error 2)\n");

  // Makes a directory under the name of the file itself, so that opening the path works out
  // differently from a missing file.
  std::filesystem::create_directories(default_path());
  r = run({"--config", default_path().string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Error: Failed to read the config file `" + default_path().string() +
                       "`\n\nCaused by:\n    Is a directory (os error 21)\n");

  // The same directory at the default location is passed over silently.
  expect_config_accepted(run({}), "a directory at the default location");
}

// A file without end (a device) or a huge one is refused at 16 MiB instead of being read until
// memory runs out; a file of exactly 16 MiB is still read and validated.
TEST_F(ConfigFile, AFileNamedWithConfigIsReadUpTo16MiB) {
  const size_t limit = size_t(16) << 20;
  const std::string small = "{\"activity-months\": 5}";
  // Blanks after the object fill the file to exactly 16777216 bytes. The bad month count shows
  // that the file was read and validated, as a sound file would leave no such trace. The second
  // file has 2 + limit - 1 bytes, one too many.
  const std::filesystem::path at_limit =
      dir_.write("at_limit.json", small + std::string(limit - small.size(), ' '));
  const std::filesystem::path over_limit =
      dir_.write("over_limit.json", "{}" + std::string(limit - 1, ' '));
  const auto too_large = [](const std::string& path) {
    return "Error: Failed to read the config file `" + path +
           "`\n\nCaused by:\n    the file is larger than 16 MiB\n";
  };
  // /dev/zero has no end and no useful size, so the limit has to hold while bytes are being read.
  const std::pair<std::string, std::string> rows[] = {
      {"/dev/zero", too_large("/dev/zero")},
      {over_limit.string(), too_large(over_limit.string())},
      {at_limit.string(), invalid_config(at_limit, "`activity-months` must be one of 3, 6, 12")},
  };
  for (const auto& [path, err] : rows) {
    RunResult r = run({"--config", path});
    EXPECT_EQ(r.exit_code, 1) << path;
    EXPECT_EQ(r.err, err) << path;
  }
}

// `--config <(...)`: the shell hands over a pipe, which is read like a file.
TEST_F(ConfigFile, APipeNamedWithConfigIsRead) {
  RunSpec spec;
  // The arguments after the script become $0, the program, and $1, the file's content. The shell
  // opens the pipe as descriptor 3, and the last exec replaces the shell with the program, so the
  // exit status is the program's own. The error names the path as it was given.
  spec.argv = {"bash", "-c", "exec 3< <(printf '%s' \"$1\"); exec \"$0\" --config /dev/fd/3",
               REPOGLIM_BINARY, "{\"activity-months\": 5}"};
  spec.cwd = dir_.path();
  spec.env = {{"XDG_CONFIG_HOME", dir_.path().string()}, {"HOME", dir_.path().string()}};
  RunResult r = test::run(spec);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, invalid_config("/dev/fd/3", "`activity-months` must be one of 3, 6, 12"));
}

TEST_F(ConfigFile, ConfigOptionReplacesTheDefaultLocation) {
  // This file is invalid too, so if it were read the error would be about `text-colors` instead.
  dir_.write("repoglim/config.jsonc", "{\"text-colors\": [99]}");
  const std::filesystem::path other = dir_.write("other.json", "{\"activity-months\": 5}");
  RunResult r = run({"--config", other.string()});
  EXPECT_EQ(r.err, invalid_config(other, "`activity-months` must be one of 3, 6, 12"));
}

TEST_F(ConfigFile, ShortCutsNeverReadTheFile) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--languages"},
                                             {"--package-managers"},
                                             {"--generate", "bash"},
                                             {"--help"},
                                             {"--version"},
                                             {"--languages", "--config", "/nonexistent"}}) {
    // The default file is broken in each round, so reading it would show up as an error and a
    // nonzero status. The last row also names a file that does not exist, which must not matter
    // either.
    RunResult r = run_with("{ broken", args);
    EXPECT_EQ(r.exit_code, 0) << args.front();
    EXPECT_EQ(r.err, "") << args.front();
    EXPECT_NE(r.out, "") << args.front();
  }
}

TEST_F(ConfigFile, ABadIgnoreAuthorIsTheMergesOwnError) {
  // As JSON and as a setting this is sound; it fails only when the pattern is compiled, so the
  // error has a context of its own and names no path.
  const char* content = "{\"ignore-author\": \"[\"}";
  RunResult r = run_with(content);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "Error: Invalid `ignore-author` in the config file\n\nCaused by:\n"
            "    missing terminating ] for character class at offset 1\n");
  // The command line's pattern wins, and the file's is never compiled.
  expect_config_accepted(run_with(content, {"--ignore-author", "bot"}), content);
}

TEST_F(ConfigFile, AValidBadFileIsAnErrorEvenWhenTheOptionIsGiven) {
  // The 6 would replace the 4, but the file is validated before the two are merged.
  RunResult r = run_with("{\"activity-months\": 4}", {"--activity-months", "6"});
  EXPECT_EQ(r.err, invalid_config(default_path(), "`activity-months` must be one of 3, 6, 12"));
}

// A one-commit repository and a configuration folder beside it.
class SummaryRun : public testing::Test {
 protected:
  SummaryRun() { repo_.commit("main.c", "int main(void) { return 0; }\n"); }

  // Writes the configuration at once, so a spec has to be run before the next one is made. Empty
  // content counts as no file.
  RunSpec spec(const std::vector<std::string>& args, std::string_view config) const {
    config_.write("repoglim/config.jsonc", config);
    RunSpec spec;
    spec.argv = {REPOGLIM_BINARY};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.cwd = repo_.path();
    // Git's system settings are switched off and its global ones point to a file that is not
    // created here, so the settings of the machine cannot change the summary.
    spec.env = {{"XDG_CONFIG_HOME", config_.path().string()},
                {"COLORTERM", std::nullopt},
                {"GIT_CONFIG_NOSYSTEM", "1"},
                {"GIT_CONFIG_GLOBAL", (config_.path() / "gitconfig").string()}};
    return spec;
  }

  TestRepo repo_;
  // Kept apart from the repository, where the file would be an untracked entry of the work tree.
  TempDir config_;
};

TEST_F(SummaryRun, FileSettingsReachThePrinterUnderTheCommandLine) {
  RunResult json = run(spec({}, "{\"output\": \"json\", /* machine-readable */}"));
  EXPECT_EQ(json.exit_code, 0) << json.err;
  EXPECT_TRUE(json.out.starts_with("{")) << json.out;
  // The file still asks for json, so output that does not begin with a brace shows that the
  // command line won.
  RunResult yaml = run(spec({"--output", "yaml"}, "{\"output\": \"json\"}"));
  EXPECT_EQ(yaml.exit_code, 0) << yaml.err;
  EXPECT_FALSE(yaml.out.empty());
  EXPECT_FALSE(yaml.out.starts_with("{")) << yaml.out;
}

TEST_F(SummaryRun, AFailedFinalFlushOfTheSummaryEndsWithStatus1) {
  // The document of a one-commit repository fits in the buffer: only the final flush writes.
  RunSpec full = spec({"--output", "json"}, "");
  // /dev/full takes an open but refuses each write with "no space left".
  full.stdout_file = "/dev/full";
  RunResult r = run(full);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Error: No space left on device (os error 28)\n");
}

TEST(ProgramEntry, UnknownOptionIsAUsageError) {
  RunResult r = run_repoglim({"--no-such-option"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err, "");
}

TEST(ProgramEntry, AFailedFinalFlushEndsWithStatus1) {
  // The language list fits in the 8192-byte buffer: only the explicit final flush can fail.
  RunSpec spec;
  spec.argv = {REPOGLIM_BINARY, "-l"};
  spec.stdout_file = "/dev/full";
  spec.env["XDG_CONFIG_HOME"] = "/nonexistent";
  RunResult r = run(spec);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Error: No space left on device (os error 28)\n");
}

TEST(ProgramEntry, AClosedPipeIsAWriteErrorNotASignal) {
  RunSpec spec;
  spec.argv = {REPOGLIM_BINARY, "-l"};
  spec.env["XDG_CONFIG_HOME"] = "/nonexistent";
  spec.stdout_closed = true;
  RunResult r = run(spec);
  // Asked first, because a process killed by a signal has no exit status of its own to compare. By
  // default, writing to a pipe without a reader raises SIGPIPE; the program has to get the error
  // from the write instead.
  ASSERT_EQ(r.signal, 0) << "killed by signal " << r.signal;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Error: Broken pipe (os error 32)\n");
}

TEST(ProgramEntry, ListingIntoHeadNeverDiesOfASignal) {
  RunSpec spec;
  // The status of a pipeline is that of its last command, here head, so PIPESTATUS[0] is needed to
  // pass on the program's own.
  spec.argv = {"bash", "-c", "\"$0\" -l | head -1; exit ${PIPESTATUS[0]}", REPOGLIM_BINARY};
  spec.env["XDG_CONFIG_HOME"] = "/nonexistent";
  RunResult r = run(spec);
  // Whether head has gone by the time of the write is a race; either way no SIGPIPE (141).
  EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code;
  EXPECT_EQ(r.out, "ABAP\n");
}

}  // namespace
}  // namespace rg::test
