/*
 * Checks how Mailmap parses entries, which entry wins for a contact, and where the map is loaded
 * from. The first tests pass text straight to add_text, while the later ones build a real
 * repository and load the map through it. Where the rules are subtle, the expected answer comes
 * from running git check-mailmap on the same data instead of being written down by hand.
 */
#include "data/history/mailmap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "data/history/repository.h"
#include "support/test_repo.h"

namespace rg::git {
namespace {

std::string resolved(const Mailmap& map, const std::string& name, const std::string& email) {
  // resolve fills both strings even when no entry matches, in which case they hold the name and
  // e-mail passed in.
  std::string n, e;
  map.resolve(name, email, n, e);
  return n + "|" + e;
}

TEST(Mailmap, ResolvesEveryEntryForm) {
  Mailmap map;
  map.add_text(
      "# a comment <not@entry>\n"
      "Name Only <name@only>\n"
      "<new@mail> <old@mail>\n"
      "Both New <both@new> <both@old>\n"
      "Per Name <per@name> Old One <shared@old>\n"
      "Other Name <other@name> Old Two <shared@old>\n"
      "garbage line without brackets\n"
      "Unclosed <oops\n");
  struct Case {
    const char* name;
    const char* email;
    const char* expected;
  };
  // E-mails and names match without regard to case, but a part the entry does not replace keeps
  // the caller's spelling, as in "NAME@Only". Two entries share shared@old and are told apart by
  // the old name, so "Old Three" matches neither and stays as it is.
  const Case cases[] = {
      {"x", "name@only", "Name Only|name@only"},
      {"x", "NAME@Only", "Name Only|NAME@Only"},
      {"x", "old@mail", "x|new@mail"},
      {"x", "Both@Old", "Both New|both@new"},
      {"old one", "shared@old", "Per Name|per@name"},
      {"OLD TWO", "SHARED@old", "Other Name|other@name"},
      {"Old Three", "shared@old", "Old Three|shared@old"},
      {"x", "not@entry", "x|not@entry"},
      {"x", "oops", "x|oops"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolved(map, c.name, c.email), c.expected) << c.email;
}

TEST(Mailmap, LaterLinesOverrideOnlyWhatTheyGive) {
  Mailmap map;
  // Entries keyed by e-mail alone are merged part by part. The second line gives only an e-mail
  // and leaves the name alone, and the third replaces the name but keeps canonical@x.
  map.add_text("First Name <a@x>\n<canonical@x> <a@x>\nSecond Name <a@x>\n");
  EXPECT_EQ(resolved(map, "n", "a@x"), "Second Name|canonical@x");
}

TEST(TrimUnicodeSpace, TrimsWhiteSpaceCharactersAndKeepsEverythingElse) {
  struct Row {
    std::string_view text;
    std::string_view trimmed;
  };
  // Some literals are split because a hex escape takes in all hex digits that follow: "\xA0"
  // directly before "B" or "Ann" would be read as one longer escape.
  const Row rows[] = {
      {"\xE3\x80\x80 Ann\t\xC2\xA0", "Ann"},   // U+3000, U+00A0
      {"\xE2\x80\xA8\xE2\x80\x8A", ""},        // U+2028, U+200A
      {"Ann\xE2\x80\x8B", "Ann\xE2\x80\x8B"},  // U+200B is no white space
      {"A\xC2\xA0"
       "B",
       "A\xC2\xA0"
       "B"},  // inside: kept
      {"\xA0"
       "Ann\x80",
       "\xA0"
       "Ann\x80"},  // stray continuation bytes are no space
      {"\xC0\xA0"
       "Ann",
       "\xC0\xA0"
       "Ann"},                           // an overlong form of U+0020 is no space
      {"Ann \xE2\x80", "Ann \xE2\x80"},  // a truncated sequence ends the text
  };
  for (const Row& row : rows) {
    // Rows differ in unprintable bytes, so the trace prints the text with escapes.
    SCOPED_TRACE(testing::PrintToString(std::string(row.text)));
    EXPECT_EQ(trim_unicode_space(row.text), row.trimmed);
  }
}

TEST(Mailmap, ALineWithAnEmptyFirstEmailIsNoEntry) {
  Mailmap map;
  // An empty first e-mail voids the whole line, even when a commit e-mail follows, as in the
  // second line.
  map.add_text("Mapped Empty <>\nProper <> Commit <c@x>\nKept <k@x> Old <>\n");
  EXPECT_EQ(resolved(map, "Mapped Empty", ""), "Mapped Empty|");
  EXPECT_EQ(resolved(map, "Commit", "c@x"), "Commit|c@x");
  EXPECT_EQ(resolved(map, "old", ""), "Kept|k@x");  // an empty commit e-mail is a key
}

// Unlike entries keyed by e-mail alone, these are not merged: the second line gives no name, so
// "First" is gone and the contact keeps its own name "Old".
TEST(Mailmap, ALaterLineKeyedByNameAndEmailReplacesTheEarlierWhole) {
  Mailmap map;
  map.add_text("First <first@x> Old <old@x>\n<second@x> Old <old@x>\n");
  EXPECT_EQ(resolved(map, "Old", "old@x"), "Old|second@x");
}

// The same mailmap read by us and by `git check-mailmap`.
TEST(Mailmap, AgreesWithGitCheckMailmap) {
  test::isolate_git_library();
  test::TestRepo repo;
  repo.write(".mailmap",
             "Mapped Empty <>\n"
             "Proper <> Commit <c@x>\n"
             "First <first@x> Old <old@x>\n"
             "<second@x> Old <old@x>\n"
             "Name One <same@x>\n"
             "<canon@x> <same@x>\n"
             "Name Two <same@x>\n"
             "Kept <k@x> Gone <>\n");
  repo.commit("initial", 1'700'000'000);
  Result<OpenedRepository> opened = open_repository(repo.path());
  ASSERT_TRUE(opened.ok());
  Mailmap map = Mailmap::load(opened->repo.get());
  // Covers voided lines, replacement as a whole (old@x), merging (same@x) and an empty e-mail as
  // key (Gone). k@x occurs only as a new address, never as a key, so that contact should pass
  // through unchanged.
  const std::pair<const char*, const char*> contacts[] = {
      {"Mapped Empty", ""}, {"Proper", ""}, {"Commit", "c@x"}, {"Old", "old@x"},
      {"x", "same@x"},      {"Gone", ""},   {"other", "k@x"},
  };
  for (const auto& [name, email] : contacts) {
    std::string contact = std::string(name) + " <" + email + ">";
    std::string expected = repo.run_git({"check-mailmap", contact});
    std::string n, e;
    map.resolve(name, email, n, e);
    // run_git keeps the newline that git prints, so the expected text carries one too.
    EXPECT_EQ(n + " <" + e + ">\n", expected) << contact;
  }
}

class MailmapLoad : public ::testing::Test {
 protected:
  void SetUp() override { test::isolate_git_library(); }
  // Opens the repository anew on each call, so configuration written since the last call takes
  // effect. The check is an EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  Mailmap load() {
    Result<OpenedRepository> opened = open_repository(repo.path());
    EXPECT_TRUE(opened.ok());
    return Mailmap::load(opened->repo.get());
  }
  test::TestRepo repo;
};

TEST_F(MailmapLoad, ReadsWorkTreeFileConfiguredFileAndBlob) {
  repo.write(".mailmap", "Tree Name <tree@x>\n");
  repo.write("extra/mailmap", "File Name <file@x>\n");
  repo.write("blob.map", "Blob Name <blob@x>\n");
  // The commit has to come before loading, since HEAD:blob.map is looked up in the committed tree
  // and not in the work tree.
  repo.commit("initial", 1'700'000'000);
  repo.run_git({"config", "mailmap.file", (repo.path() / "extra/mailmap").string()});
  repo.run_git({"config", "mailmap.blob", "HEAD:blob.map"});
  Mailmap map = load();
  EXPECT_EQ(resolved(map, "t", "tree@x"), "Tree Name|tree@x");
  EXPECT_EQ(resolved(map, "f", "file@x"), "File Name|file@x");
  EXPECT_EQ(resolved(map, "b", "blob@x"), "Blob Name|blob@x");
}

// `mailmap.blob` names its blob by any revision: each form gives what git's own mailmap gives,
// with the objects loose and again packed (where our reader, not the library, reads them).
TEST_F(MailmapLoad, ConfiguredBlobAgreesWithGitCheckMailmap) {
  // Each version of the map sends b@x to a different address, so the answer shows which blob was
  // read: old@x, head@x or sub@x.
  repo.write("blob.map", "Blob Old <old@x> <b@x>\n");
  repo.commit("old", 1'700'000'000);
  repo.write("blob.map", "Blob Head <head@x> <b@x>\n");
  repo.write("sub/dir/blob.map", "Blob Sub <sub@x> <b@x>\n");
  repo.commit("new", 1'700'000'100);
  const std::string blob_id = repo.run({"rev-parse", "HEAD:sub/dir/blob.map"});
  repo.run_git({"tag", "map-tag", blob_id});
  // Covers a path in HEAD, in a branch and in an earlier commit, then a full id, a shortened id
  // and a tag that points straight at the blob. The last two name nothing that exists.
  const std::string specs[] = {
      "HEAD:blob.map",      "main:sub/dir/blob.map",
      "HEAD~1:blob.map",    blob_id,
      blob_id.substr(0, 9), "map-tag",
      "HEAD:missing.map",   "no-such-ref:blob.map",
  };
  // The loose round must come first, because repacking removes the loose objects and is not
  // undone.
  for (const bool packed : {false, true}) {
    if (packed) repo.run_git({"repack", "-adq"});
    for (const std::string& spec : specs) {
      SCOPED_TRACE(spec + (packed ? " (packed)" : " (loose)"));
      repo.run_git({"config", "mailmap.blob", spec});
      std::string n, e;
      load().resolve("b", "b@x", n, e);
      EXPECT_EQ(n + " <" + e + ">", repo.run({"check-mailmap", "b <b@x>"}));
    }
  }
}

TEST_F(MailmapLoad, IgnoresAFifoInPlaceOfTheFile) {
  repo.write("real.map", "Real Name <real@x>\n");
  repo.run_git({"config", "mailmap.file", (repo.path() / "real.map").string()});
  repo.commit("initial", 1'700'000'000);
  // Mode 0600 lets the owner read the FIFO, so it is not skipped for lack of permission. Opening
  // it for reading in the ordinary way would wait for a writer that never comes. The name from
  // real.map shows that loading goes on to the configured file.
  ASSERT_EQ(::mkfifo((repo.path() / ".mailmap").c_str(), 0600), 0);
  Mailmap map = load();  // must not block on the FIFO
  EXPECT_EQ(resolved(map, "r", "real@x"), "Real Name|real@x");
}

}  // namespace
}  // namespace rg::git
