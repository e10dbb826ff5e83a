/*
 * Checks which conversions CheckinAttributes decides on for a path, given attribute files in the
 * work tree, info/attributes, the system and user files, or a blob from the index. conversion_of
 * reduces a decision to one of three outcomes and name_of turns that into text, so a failed
 * comparison prints words. A test writes its files, fills an AttributeSources, builds the
 * CheckinAttributes from it and then asks decide() about paths, which need not exist as files.
 */
#include "data/state/checkin_attributes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"

namespace rg::git {
namespace {

// What a decision lets the hasher do, in short.
enum class Conversion { None, IfCarriageReturn, Possible };

// The order matters: ident or an encoding can change a file whatever its line ends, so these are
// looked at before end_of_line. A path with both -text and ident is therefore Possible, not None.
// An invalid encoding counts as Possible too.
Conversion conversion_of(const CheckinDecision& decision) {
  if (decision.ident || !decision.encoding.empty() || decision.encoding_invalid)
    return Conversion::Possible;
  return decision.end_of_line == EndOfLine::Binary ? Conversion::None
                                                   : Conversion::IfCarriageReturn;
}

const char* name_of(Conversion conversion) {
  switch (conversion) {
    case Conversion::None: return "none";
    case Conversion::IfCarriageReturn: return "if CR";
    case Conversion::Possible: return "possible";
  }
  // Reached only by a value outside the enum; without a default label a compiler can still warn
  // when an enumerator has no case.
  return "?";
}

// Only the work tree is set, so a test that needs the info, system, user or index sources adds
// them to the returned value.
AttributeSources in(const test::TempDir& dir) {
  AttributeSources sources;
  sources.work_tree = dir.path().string();
  return sources;
}

struct Row {
  const char* what;
  std::string file;  // the top folder's .gitattributes
  const char* path;
  Conversion expected;
};

TEST(CheckinAttributes, ReadsTheLinesOfAnAttributeFileAsGitDoes) {
  // The rule *.txt -text has 11 bytes, so 2037 spaces make a line of 2048, which is passed over,
  // and 2036 make 2047, which is read. The row with a NUL gives its length, 22, because the string
  // would otherwise end at the NUL and lose the bad name after it; that name would drop the line
  // if it were read. In the last row b is unset before it could expand to ident, so only c takes
  // effect and the result is None instead of Possible.
  const Row rows[] = {
      {"no rules", "", "a.txt", Conversion::IfCarriageReturn},
      {"-text", "*.txt -text\n", "a.txt", Conversion::None},
      {"binary, git's own macro, in a folder", "*.txt binary\n", "d/a.txt", Conversion::None},
      {"the last matching line wins", "*.txt text\n*.txt -text\n", "a.txt", Conversion::None},
      {"... either way", "*.txt -text\n*.txt text\n", "a.txt", Conversion::IfCarriageReturn},
      {"text unspecified again", "*.txt -text\na.txt !text\n", "a.txt",
       Conversion::IfCarriageReturn},
      {"the old crlf name", "* -crlf\n", "a.txt", Conversion::None},
      {"text decides before crlf", "* text -crlf\n", "a.txt", Conversion::IfCarriageReturn},
      {"ident", "* ident\n", "a.txt", Conversion::Possible},
      {"ident with a value is not set", "* ident=yes\n", "a.txt", Conversion::IfCarriageReturn},
      {"a filter by name is never run", "* -text filter=lfs\n", "a.txt", Conversion::None},
      {"a filter without a name", "* -text filter\n", "a.txt", Conversion::None},
      {"an encoding", "* working-tree-encoding=UTF-16\n", "a.txt", Conversion::Possible},
      {"a negative pattern is passed over", "!*.txt -text\n", "a.txt",
       Conversion::IfCarriageReturn},
      {"an invalid name drops its line", "*.txt -text bad@name\n", "a.txt",
       Conversion::IfCarriageReturn},
      {"a quoted pattern", "\"a b.txt\" -text\n", "a b.txt", Conversion::None},
      {"a byte-order mark", "\xEF\xBB\xBF*.txt -text\n", "a.txt", Conversion::None},
      {"a line of 2048 bytes is passed over", "*.txt -text" + std::string(2037, ' ') + "\n",
       "a.txt", Conversion::IfCarriageReturn},
      {"a line of 2047 bytes is read", "*.txt -text" + std::string(2036, ' ') + "\n", "a.txt",
       Conversion::None},
      {"a macro", "[attr]mine -text\n*.txt mine\n", "a.txt", Conversion::None},
      {"an unset macro expands to nothing", "[attr]mine -text\n*.txt -mine\n", "a.txt",
       Conversion::IfCarriageReturn},
      {"an anchored pattern", "/a.txt -text\n", "d/a.txt", Conversion::IfCarriageReturn},
      {"a folder pattern matches no file", "d/ -text\n", "d/a.txt", Conversion::IfCarriageReturn},
      {"a path pattern", "d/*.txt -text\n", "d/a.txt", Conversion::None},
      {"CRLF line ends", "*.txt -text\r\n", "a.txt", Conversion::None},
      {"a name beginning builtin_ is a name like any other", "[attr]builtin_x -text\n* builtin_x\n",
       "a.txt", Conversion::None},
      {"a NUL ends its line", std::string("*.txt -text\0 bad@name\n", 22), "a.txt",
       Conversion::None},
      {"a chain of macros", "[attr]a b\n[attr]b c\n[attr]c -text\n* a\n", "a.txt",
       Conversion::None},
      {"a macro unset on the way stops the chain",
       "[attr]a -b c\n[attr]b ident\n[attr]c -text\n* a\n", "a.txt", Conversion::None},
  };
  for (const Row& row : rows) {
    // A folder for each row keeps the rules of one row away from the next.
    test::TempDir dir;
    dir.write(".gitattributes", row.file);
    const CheckinAttributes attributes(in(dir));
    EXPECT_STREQ(name_of(conversion_of(attributes.decide(row.path))), name_of(row.expected))
        << row.what;
  }
}

TEST(CheckinAttributes, NearerFilesWinAndMacrosComeFromTheTopOnly) {
  test::TempDir dir;
  dir.write(".gitattributes", "* -text\n[attr]top -text\n");
  // The nearer file wins for one attribute at a time. For d/a.txt the text here beats the -text of
  // the top file, and for d/e/a.txt the -text one folder further down beats this one.
  dir.write("d/.gitattributes", "*.txt text\n[attr]mine -text\n*.dat mine\n*.md top\n");
  dir.write("d/e/.gitattributes", "*.txt -text\n");
  AttributeSources sources = in(dir);
  // The name on disk is free, since the file gets its role from the field it is put in. Its text
  // rule must beat the top file's -text for d/e/a.log.
  sources.info = dir.write("info-attributes", "*.log text\n").string();
  // Weakest first: the system file sets ident for a.c and the user file after it takes that back.
  // In the other order a.c would come out as Possible.
  sources.system_and_user = {dir.write("system", "*.c ident\n").string(),
                             dir.write("user", "*.c -ident\n").string()};
  const CheckinAttributes attributes(std::move(sources));
  const std::pair<const char*, Conversion> cases[] = {
      {"a.txt", Conversion::None},                  // the top file
      {"d/a.txt", Conversion::IfCarriageReturn},    // its folder's file over the top one
      {"d/e/a.txt", Conversion::None},              // the nearest folder's
      {"d/a.dat", Conversion::None},                // a folder's macro line is passed over
      {"d/a.md", Conversion::None},                 // the top file's macro, used below
      {"d/e/a.log", Conversion::IfCarriageReturn},  // info/attributes over the tree
      {"a.c", Conversion::None},                    // the user's file over the system's
  };
  for (const auto& [path, expected] : cases)
    EXPECT_STREQ(name_of(conversion_of(attributes.decide(path))), name_of(expected)) << path;
}

TEST(CheckinAttributes, ReadsAnIndexBlobAsOneCStringAsGitDoes) {
  // No byte-order mark skipped, nothing read past the first NUL.
  static const char kBlob[] = "\xEF\xBB\xBF* ident\n*.c -text\n*.h -text\0\n*.md -text\n";
  // The size is given because the array holds a NUL in the middle, where a plain conversion would
  // stop. The 1 taken off is the NUL that ends the literal. The mark stays part of the first
  // pattern, so that line does not match a.txt and ident is not set for it.
  const std::string blob(kBlob, sizeof kBlob - 1);
  test::TempDir dir;
  IndexFile index;
  IndexEntry entry;
  entry.path = index.paths.keep(".gitattributes");
  // Git's mode for a regular file, in octal.
  entry.mode = 0100644;
  index.entries.push_back(entry);
  AttributeSources sources = in(dir);
  // The sources hold the address of index, and the reader below refers to blob, so both are
  // declared before attributes and outlive it. The folder has no .gitattributes on disk, which
  // leaves the index entry as the only source of rules.
  sources.index = &index;
  // Answers the same blob for whatever id it is asked, so the entry needs no real one.
  sources.read_blob = [&](const ObjectId&) { return std::optional<BlobText>({nullptr, blob}); };
  const CheckinAttributes attributes(std::move(sources));
  const std::pair<const char*, Conversion> cases[] = {
      {"a.txt", Conversion::IfCarriageReturn},
      {"b.c", Conversion::None},
      {"c.h", Conversion::None},
      {"d.md", Conversion::IfCarriageReturn},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_STREQ(name_of(conversion_of(attributes.decide(path))), name_of(expected)) << path;
}

TEST(CheckinAttributes, AFifoInPlaceOfAFileIsNeverOpenedAndGivesNoRules) {
  test::TempDir dir;
  dir.write(".gitattributes", "*.txt -text\n");
  // Written only so that the folder d exists; the file is then removed to make room for a FIFO of
  // the same name.
  dir.write("d/.gitattributes", "");
  dir.write("other/x", "");
  std::filesystem::remove(dir.path() / "d/.gitattributes");
  ASSERT_EQ(::mkfifo((dir.path() / "d/.gitattributes").c_str(), 0600), 0);
  const CheckinAttributes attributes(in(dir));
  // An open would wait for a writer and hang the test. Since the FIFO gives no rules, the paths
  // below d still get -text from the top file, like those outside it.
  for (const char* path : {"d/a.txt", "d/e/a.txt", "other/a.txt", "a.txt"})
    EXPECT_STREQ(name_of(conversion_of(attributes.decide(path))), name_of(Conversion::None))
        << path;
}

}  // namespace
}  // namespace rg::git
