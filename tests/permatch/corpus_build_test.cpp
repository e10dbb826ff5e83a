/*
 * Takes small made-up licence documents through the corpus build and back. parse_license_xml
 * renders XML to text, group_licenses merges sources with the same text into entries,
 * add_alternates and add_derived_notices extend those entries in place, and encode_store,
 * compress_corpus and load_store turn them into a blob and a usable store. Additions therefore
 * have to come after grouping and before encoding. Most build tests finish by running plain texts
 * through analyze, so an error in any step shows as a wrong name or score.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "build_corpus.h"
#include "corpus_writer.h"
#include "license_xml.h"
#include "permatch/load_store.h"

namespace permatch::build {
namespace {

// Wraps a body in a complete document. The cross reference and the notes are there on purpose: the
// tests compare rendered texts exactly, so either of them leaking into the text would fail.
// Attributes and body go in unescaped, so callers must pass valid XML.
std::string xml(std::string_view attributes, std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<SPDXLicenseCollection xmlns=\"http://www.spdx.org/license\">\n"
         "  <license " +
         std::string(attributes) +
         ">\n"
         "    <crossRefs><crossRef>https://example.org/</crossRef></crossRefs>\n"
         "    <notes>Commentary, not licence text.</notes>\n" +
         std::string(body) + "  </license>\n</SPDXLicenseCollection>\n";
}

// On failure this records the parser's message and returns an empty source, so the calling test
// goes on and its own comparisons fail too.
LicenseSource parsed(const std::string& document) {
  std::string error;
  std::optional<LicenseSource> source = parse_license_xml(document, error);
  EXPECT_TRUE(source) << error;
  return source ? *source : LicenseSource{};
}

const char* const kPermissive =
    "<text>\n"
    "  <titleText><p>Sample License</p></titleText>\n"
    "  <copyrightText><p>Copyright (c) &lt;year&gt; &lt;owner&gt;</p></copyrightText>\n"
    "  <p>Permission is granted to use\n"
    "     <alt name=\"w\" match=\"this|the\">this</alt> software\n"
    "     <optional>(the \"Work\")</optional> freely, provided that:</p>\n"
    "  <list>\n"
    "    <item><bullet>1.</bullet> notices are kept;<br/>and</item>\n"
    "    <item><bullet>2.</bullet> no claim is made.</item>\n"
    "  </list>\n"
    "  <p>THE SOFTWARE IS PROVIDED AS IS, WITHOUT ANY WARRANTY OF ANY KIND WHATSOEVER, AND THE"
    "     AUTHORS ARE NOT LIABLE FOR ANY DAMAGES ARISING FROM ITS USE IN ANY WAY AT ALL.</p>\n"
    "</text>\n";

TEST(LicenseXml, RendersTextAsALicenceFileWouldRead) {
  const LicenseSource source = parsed(xml("licenseId=\"Sample-1.0\" name=\"S\"", kPermissive));
  EXPECT_EQ(source.id, "Sample-1.0");
  EXPECT_FALSE(source.deprecated);
  // Paragraphs and list items are parted by an empty line, and runs of white space in the source
  // become one space. An alt gives its own content, "this", and not its match pattern. Long
  // paragraphs wrap below 80 characters: the first warranty line has 76, and " AND" would make it
  // 80, while lines of 78 stay whole.
  EXPECT_EQ(source.text,
            "Sample License\n"
            "\n"
            "Copyright (c) <year> <owner>\n"
            "\n"
            "Permission is granted to use this software (the \"Work\") freely, provided that:\n"
            "\n"
            "1. notices are kept;\n"
            "and\n"
            "\n"
            "2. no claim is made.\n"
            "\n"
            "THE SOFTWARE IS PROVIDED AS IS, WITHOUT ANY WARRANTY OF ANY KIND WHATSOEVER,\n"
            "AND THE AUTHORS ARE NOT LIABLE FOR ANY DAMAGES ARISING FROM ITS USE IN ANY WAY\n"
            "AT ALL.\n");
  EXPECT_TRUE(source.headers.empty());
}

TEST(LicenseXml, HonoursSpacingAroundAltAndOptional) {
  const LicenseSource source = parsed(xml("licenseId=\"S\"",
                                          "<text><p>a<optional spacing=\"none\">b</optional>c "
                                          "<alt name=\"x\" match=\".\" spacing=\"both\">d</alt>e"
                                          "<optional spacing=\"after\">f</optional>g</p></text>"));
  // "none" joins b to both neighbours, "both" puts a space on each side of d, and "after" puts one
  // only behind f.
  EXPECT_EQ(source.text, "abc d ef g\n");
  // Leaving out an optional part keeps the spacing declared around it: b goes without a trace and
  // gives "ac", while f goes but its space stays and gives "e g".
  EXPECT_EQ(source.text_without_optional, "ac d e g\n");
}

TEST(LicenseXml, LeavesOptionalBlocksOutOfTheSecondRendering) {
  const LicenseSource source = parsed(
      xml("licenseId=\"S\"",
          "<text><p>Body <optional>words <optional>nested</optional> here</optional> end.</p>"
          "<optional><p>Appendix:</p>"
          "<standardLicenseHeader><p>Notice one.</p></standardLicenseHeader></optional>"
          "<p>Tail.</p></text>"));
  EXPECT_EQ(source.text, "Body words nested here end.\n\nAppendix:\n\nNotice one.\n\nTail.\n");
  // The nested block goes with the one around it, and a single space is left between "Body" and
  // "end.".
  EXPECT_EQ(source.text_without_optional, "Body end.\n\nTail.\n");
  // A notice is collected even when it stands inside an optional block that the second rendering
  // leaves out.
  EXPECT_EQ(source.headers, std::vector<std::string>{"Notice one.\n"});
}

// However many breaks follow one another, with or without white space between them, at most one
// empty line results. Breaks at the start or end of a paragraph add nothing to the gap that is
// already there.
TEST(LicenseXml, LineBreaksInARowLeaveOneEmptyLine) {
  const struct {
    const char* body;
    const char* text;
  } cases[] = {
      {"<p>a<br/>b</p>", "a\nb\n"},
      {"<p>a<br/><br/>b</p>", "a\n\nb\n"},
      {"<p>a<br/> <br></br>\n<br/>b</p>", "a\n\nb\n"},
      {"<p>a<br/><br/></p><p>b</p>", "a\n\nb\n"},
      {"<p><br/><br/>a</p>", "a\n"},
      {"<p>a</p><p><br/>b</p>", "a\n\nb\n"},
      {"<p>a<br/><br/></p>", "a\n"},
  };
  for (const auto& c : cases) {
    const LicenseSource source =
        parsed(xml("licenseId=\"S\"", std::string("<text>") + c.body + "</text>"));
    EXPECT_EQ(source.text, c.text) << c.body;
  }
}

TEST(LicenseXml, TakesHeadersInsideAndBesideTheText) {
  const LicenseSource inside =
      parsed(xml("licenseId=\"S\"",
                 "<text><p>Body words.</p><p>Appendix:</p>"
                 "<standardLicenseHeader><p>Notice one.</p></standardLicenseHeader></text>"));
  // A notice inside the text counts twice, as part of the text and as a header. One beside the
  // text, as below, is a header only.
  EXPECT_EQ(inside.text, "Body words.\n\nAppendix:\n\nNotice one.\n");
  EXPECT_EQ(inside.headers, std::vector<std::string>{"Notice one.\n"});

  const LicenseSource beside =
      parsed(xml("licenseId=\"S\"",
                 "<text><p>Body words.</p></text>"
                 "<standardLicenseHeader><p>Notice two.</p></standardLicenseHeader>"));
  EXPECT_EQ(beside.text, "Body words.\n");
  EXPECT_EQ(beside.headers, std::vector<std::string>{"Notice two.\n"});
}

TEST(LicenseXml, RejectsBrokenXml) {
  std::string error;
  EXPECT_FALSE(parse_license_xml("<license licenseId=\"x\"><text>", error).has_value());
  EXPECT_FALSE(error.empty());
}

TEST(CorpusBuild, GroupsIdenticalTextsAndLoadsBack) {
  const std::string other_text =
      "<text><p>Redistribution of this work in any form is permitted without limitation, "
      "as long as this sentence stays with every copy of the work.</p></text>"
      "<standardLicenseHeader><p>This file is under the Other licence.</p>"
      "</standardLicenseHeader>";
  // The first three sources share one text but not one standing: two are current and one is
  // deprecated. The order is deliberate, with the later name "-or-later" ahead of "-only", so that
  // the key cannot come from input order.
  const std::vector<LicenseSource> sources = {
      parsed(xml("licenseId=\"Sample-1.0-or-later\"", kPermissive)),
      parsed(xml("licenseId=\"Sample-1.0-only\"", kPermissive)),
      parsed(xml("licenseId=\"Sample-1.0\" deprecatedVersion=\"2.0\"", kPermissive)),
      parsed(xml("licenseId=\"Other\"", other_text)),
  };
  Expected<std::vector<CorpusEntry>> entries = group_licenses(sources);
  ASSERT_TRUE(entries.ok()) << entries.message();
  const std::vector<uint8_t> document = encode_store(entries.value());
  Expected<std::vector<uint8_t>> blob = compress_corpus(document);
  ASSERT_TRUE(blob.ok()) << blob.message();
  // The blob opens with an 11-byte tag in plain text, which can be read without decompressing
  // anything.
  EXPECT_EQ(std::string(blob.value().begin(), blob.value().begin() + 11), "permatch-04");

  // The same input gives the same bytes.
  Expected<std::vector<CorpusEntry>> again = group_licenses(sources);
  ASSERT_TRUE(again.ok());
  Expected<std::vector<uint8_t>> blob_again = compress_corpus(encode_store(again.value()));
  ASSERT_TRUE(blob_again.ok());
  EXPECT_EQ(blob.value(), blob_again.value());

  Expected<Store> store = load_store(blob.value());
  ASSERT_TRUE(store.ok()) << store.message();
  // Entries are ordered by key, so "Other" comes first although it was the last source. The
  // indexes below rely on that.
  ASSERT_EQ(store.value().licenses.size(), 2u);
  const auto& [other_key, other] = store.value().licenses[0];
  const auto& [sample_key, sample] = store.value().licenses[1];
  EXPECT_EQ(other_key, "Other");
  EXPECT_EQ(sample_key, "Sample-1.0-only");
  // Of the current names the smaller becomes the key, "-only" before "-or-later" because 'n' sorts
  // before 'r', and the other becomes an alias. The deprecated "Sample-1.0" would sort before
  // both, yet it appears neither as key nor as alias.
  EXPECT_EQ(sample.aliases, std::vector<std::string>{"Sample-1.0-or-later"});
  EXPECT_TRUE(sample.headers.empty());
  ASSERT_EQ(other.headers.size(), 1u);
  // Notices are stored in the form used for matching, in lower case and without the full stop.
  EXPECT_EQ(other.headers[0].text_processed, "this file is under the other licence");
  EXPECT_EQ(other.headers[0].lines_view, (std::pair<uint64_t, uint64_t>{0, 2}));

  // A licence file with the text filled in is identified by the group's key.
  std::optional<TextData> query = TextData::from_text(
      "Sample License\n\nCopyright (c) 2024 Jo Smith\n\n"
      "Permission is granted to use this software (the \"Work\") freely, provided that:\n"
      "\n1. notices are kept;\nand\n\n2. no claim is made.\n\n"
      "THE SOFTWARE IS PROVIDED AS IS, WITHOUT ANY WARRANTY OF ANY KIND WHATSOEVER,\n"
      "AND THE AUTHORS ARE NOT LIABLE FOR ANY DAMAGES ARISING FROM ITS USE IN ANY WAY\n"
      "AT ALL.\n");
  ASSERT_TRUE(query);
  std::optional<ScoredCandidate> best = analyze(store.value(), *query);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->name, "Sample-1.0-only");
  EXPECT_EQ(best->score, 1.0f);
}

// Distinct words without digits (a 4 would become a space): two letters, then `suffix`. The
// letters come first so that wrapped lines share no prefix, which the preprocessing would strip.
std::string words(std::string_view suffix, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    // The first letter changes fastest: with suffix "body" the words run "aabody", "babody" and so
    // on, and word 27 is "bbbody". The pair of letters is unique up to 676 words; beyond that the
    // second character would no longer be a letter.
    out += static_cast<char>('a' + i % 26);
    out += static_cast<char>('a' + i / 26);
    out += suffix;
  }
  return out;
}

// Expects `text` to be identified, at or above acceptance, as `expected`.
void expect_identified(const Store& store, const std::string& text, const char* expected) {
  std::optional<TextData> query = TextData::from_text(text);
  // A failed ASSERT leaves only this helper, not the calling test, so later cases still run.
  ASSERT_TRUE(query) << text;
  std::optional<ScoredCandidate> best = analyze(store, *query);
  ASSERT_TRUE(best) << text;
  EXPECT_EQ(best->name, expected) << text;
  EXPECT_TRUE(is_accepted(*best)) << expected << " " << best->score;
}

TEST(CorpusBuild, StoresRenderingsWithoutOptionalBlocksOnlyWhereTheyWouldBeMissed) {
  // The sizes decide the outcome. The body is 120 of the 270 words in Long-1.0 but 120 of the 132
  // in Sibling, so a file holding the body alone resembles Sibling far more unless Long-1.0 also
  // has a rendering without its appendix.
  const std::string body = words("body", 120);
  const std::string appendix = "<optional><p>" + words("appendix", 150) + "</p></optional>";
  const std::vector<LicenseSource> sources = {
      // Without its appendix it scores below acceptance, and a sibling would win it.
      parsed(xml("licenseId=\"Long-1.0\"", "<text><p>" + body + "</p>" + appendix + "</text>")),
      parsed(xml("licenseId=\"Sibling\"",
                 "<text><p>" + body + " " + words("other", 12) + "</p></text>")),
      // A small optional part changes nothing.
      parsed(xml("licenseId=\"Small\"", "<text><p>" + words("small", 100) +
                                            "<optional> tiny remark</optional></p></text>")),
      // Two forms that differ only inside their optional blocks share one rendering without
      // them; it is stored once, under the smaller key.
      parsed(xml("licenseId=\"Pair-1.0-or-later\"", "<text><p>" + words("pair", 80) +
                                                        "</p><optional><p>" + words("later", 100) +
                                                        "</p></optional></text>")),
      parsed(xml("licenseId=\"Pair-1.0-only\"", "<text><p>" + words("pair", 80) +
                                                    "</p><optional><p>" + words("only", 100) +
                                                    "</p></optional></text>")),
  };
  Expected<std::vector<CorpusEntry>> entries = group_licenses(sources);
  ASSERT_TRUE(entries.ok()) << entries.message();
  // The sources are passed again because they carry text_without_optional, the rendering that may
  // be added as an alternate.
  Expected<size_t> added = add_alternates(entries.value(), sources);
  ASSERT_TRUE(added.ok()) << added.message();
  // One for Long-1.0 and one for the Pair licences together. Small gets none, since two words out
  // of 102 do not keep its short form from being recognised.
  EXPECT_EQ(added.value(), 2u);
  Expected<std::vector<uint8_t>> blob = compress_corpus(encode_store(entries.value()));
  ASSERT_TRUE(blob.ok()) << blob.message();
  Expected<Store> store = load_store(blob.value());
  ASSERT_TRUE(store.ok()) << store.message();

  std::map<std::string, size_t> alternates;
  for (const auto& [key, entry] : store.value().licenses)
    alternates[std::string(key)] = entry.alternates.size();
  // Comparing the whole map, zeros included, also catches an entry that is missing and an
  // alternate stored under the wrong key.
  EXPECT_EQ(alternates, (std::map<std::string, size_t>{{"Long-1.0", 1},
                                                       {"Pair-1.0-only", 1},
                                                       {"Pair-1.0-or-later", 0},
                                                       {"Sibling", 0},
                                                       {"Small", 0}}));

  struct Case {
    std::string text;
    const char* expected;
  };
  // The queries are the bodies without their optional parts. The first two need the stored
  // alternates, while the third has to succeed against the full text alone.
  const Case cases[] = {
      {body + "\n", "Long-1.0"},
      {words("pair", 80) + "\n", "Pair-1.0-only"},
      {words("small", 100) + "\n", "Small"},
  };
  for (const Case& c : cases) expect_identified(store.value(), c.text, c.expected);
}

TEST(CorpusBuild, DerivedNoticeNamesItsOwnLicenceEvenInAGroup) {
  const std::string shared_text = "<text><p>" + words("lesser", 90) + "</p></text>";
  const std::vector<LicenseSource> sources = {
      parsed(xml("licenseId=\"Wide-2.0\"",
                 "<text><p>" + words("wide", 90) +
                     "</p></text><standardLicenseHeader><p>This work is under the Wide General "
                     "Licence, version 2 or any later version; see the Wide General Licence for "
                     "the details of what you may do with it.</p></standardLicenseHeader>")),
      parsed(xml("licenseId=\"Narrow-2.0-only\"", shared_text)),
      parsed(xml("licenseId=\"Narrow-2.0-or-later\"", shared_text)),
  };
  // Read it as: Narrow-2.0-or-later gets the notice of Wide-2.0, with "Lesser " put before
  // "General". The inserted text brings its own trailing space, because nothing is added between
  // the two.
  const DerivedNotice notices[] = {{"Narrow-2.0-or-later", "Wide-2.0", "General", "Lesser "}};
  Expected<std::vector<CorpusEntry>> entries = group_licenses(sources);
  ASSERT_TRUE(entries.ok()) << entries.message();
  Expected<size_t> added = add_derived_notices(entries.value(), sources, notices);
  ASSERT_TRUE(added.ok()) << added.message();
  // The count is of notices added, not of words changed; this one notice has "General" in two
  // places.
  EXPECT_EQ(added.value(), 1u);
  Expected<std::vector<uint8_t>> blob = compress_corpus(encode_store(entries.value()));
  ASSERT_TRUE(blob.ok()) << blob.message();
  Expected<Store> store = load_store(blob.value());
  ASSERT_TRUE(store.ok()) << store.message();

  std::map<std::string, std::vector<std::string>> aliases;
  for (const auto& [key, entry] : store.value().licenses) {
    aliases[std::string(key)] = entry.aliases;
    // Both places must change. With only the first replaced, the notice would still name the Wide
    // General Licence in its second half.
    if (key == "Narrow-2.0-or-later") {
      ASSERT_EQ(entry.headers.size(), 1u);
      EXPECT_EQ(entry.headers[0].text_processed,
                "this work is under the wide lesser general licence version 2 or any later "
                "version see the wide lesser general licence for the details of what you may do "
                "with it");
    }
  }
  // Grouping alone would make Narrow-2.0-or-later an alias of Narrow-2.0-only, as identical texts
  // do. A match reports an entry's key, so the notice could then only name "-only". The licence
  // therefore has its own entry, and neither entry keeps an alias.
  EXPECT_EQ(aliases, (std::map<std::string, std::vector<std::string>>{
                         {"Narrow-2.0-only", {}}, {"Narrow-2.0-or-later", {}}, {"Wide-2.0", {}}}));

  struct Case {
    std::string text;
    const char* expected;
  };
  // The last two queries differ only by the word "Lesser", so they also show that the derived
  // notice and the one it came from do not win each other's files.
  const Case cases[] = {
      // The shared text still names the group's key, the smaller name.
      {words("lesser", 90) + "\n", "Narrow-2.0-only"},
      {"This work is under the Wide Lesser General Licence, version 2 or any later version;\n"
       "see the Wide Lesser General Licence for the details of what you may do with it.\n",
       "Narrow-2.0-or-later"},
      {"This work is under the Wide General Licence, version 2 or any later version;\n"
       "see the Wide General Licence for the details of what you may do with it.\n",
       "Wide-2.0"},
  };
  for (const Case& c : cases) expect_identified(store.value(), c.text, c.expected);
}

TEST(CorpusBuild, DerivedNoticeFailsWhenItsSourcesAreNotThere) {
  const std::vector<LicenseSource> sources = {
      parsed(xml("licenseId=\"Wide-2.0\"",
                 "<text><p>" + words("wide", 90) +
                     "</p></text><standardLicenseHeader><p>Under the Wide Licence, version "
                     "2.</p></standardLicenseHeader>")),
      parsed(xml("licenseId=\"Narrow-2.0\"", "<text><p>" + words("narrow", 90) + "</p></text>")),
  };
  struct Case {
    DerivedNotice notice;
    const char* message;
  };
  // In order: the notice exists but lacks the word, the licence has no notice at all, and the
  // licence to extend is not in the list. The first two give the same kind of message, so the text
  // does not tell which of them happened.
  const Case cases[] = {
      {{"Narrow-2.0", "Wide-2.0", "General", "Lesser "},
       "Wide-2.0 has no notice holding \"General\""},
      {{"Narrow-2.0", "Narrow-2.0", "Licence", "Lesser "},
       "Narrow-2.0 has no notice holding \"Licence\""},
      {{"Gone-1.0", "Wide-2.0", "Licence", "Lesser "},
       "the notice of Gone-1.0 needs Gone-1.0 and Wide-2.0 in the list"},
  };
  for (const Case& c : cases) {
    // Grouped anew for each case, because add_derived_notices works on the entries in place and
    // one case must not affect the next.
    Expected<std::vector<CorpusEntry>> entries = group_licenses(sources);
    ASSERT_TRUE(entries.ok()) << entries.message();
    // The braces form a view of a single notice without copying it; it points into cases, which
    // outlives the call.
    Expected<size_t> added = add_derived_notices(entries.value(), sources, {&c.notice, 1});
    ASSERT_FALSE(added.ok()) << c.message;
    EXPECT_EQ(added.message(), c.message);
  }
}

}  // namespace
}  // namespace permatch::build
