/*
 * Checks the JSON and YAML documents made from an Info value, mostly by comparing whole texts, so
 * that key names, order, indentation and quoting are all pinned. Two builders supply shared input,
 * a small example and one with awkward values, and each goes through both json_document and
 * yaml_document. json_document gives its text directly, while yaml_document gives a result that
 * has to be ok() before it is dereferenced. The remaining tests build their own Info for a missing
 * title, multi-line texts and times at the edge of the date range.
 */
#include "render/info_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rg {
namespace {

// Input for the two layout tests. The ref list is left empty so that both formats must show []
// beside its key, and the counts 1, 2, 3 differ so that swapped members would show up.
Info example_info() {
  Info info;
  info.title = Title{"Ada", "git version 2.39.5"};
  info.info_fields.push_back(HeadInfo{HeadRefs{"abc1234", {}}});
  info.info_fields.push_back(PendingInfo{1, 2, 3});
  return info;
}

TEST(InfoDocument, JsonLayoutOfTheExample) {
  // Each entry of infoFields is an object with a single key naming the field's type, which is how
  // a reader tells the kinds apart. The JSON text ends at the closing brace without a line feed,
  // unlike the YAML text.
  EXPECT_EQ(json_document(example_info()),
            "{\n"
            "  \"title\": {\n"
            "    \"gitUsername\": \"Ada\",\n"
            "    \"gitVersion\": \"git version 2.39.5\"\n"
            "  },\n"
            "  \"infoFields\": [\n"
            "    {\n"
            "      \"HeadInfo\": {\n"
            "        \"headRefs\": {\n"
            "          \"shortCommitId\": \"abc1234\",\n"
            "          \"refs\": []\n"
            "        }\n"
            "      }\n"
            "    },\n"
            "    {\n"
            "      \"PendingInfo\": {\n"
            "        \"added\": 1,\n"
            "        \"deleted\": 2,\n"
            "        \"modified\": 3\n"
            "      }\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST(InfoDocument, YamlLayoutOfTheExample) {
  auto yaml = yaml_document(example_info());
  // An ASSERT rather than an EXPECT, because it leaves the test on failure and so keeps the
  // dereference below from running on a failed result.
  ASSERT_TRUE(yaml.ok());
  // List items start in the same column as the infoFields key, not deeper. The members of a field
  // are then four blanks in: two for the "- " and two for the nesting under the type name.
  EXPECT_EQ(*yaml,
            "title:\n"
            "  gitUsername: Ada\n"
            "  gitVersion: git version 2.39.5\n"
            "infoFields:\n"
            "- HeadInfo:\n"
            "    headRefs:\n"
            "      shortCommitId: abc1234\n"
            "      refs: []\n"
            "- PendingInfo:\n"
            "    added: 1\n"
            "    deleted: 2\n"
            "    modified: 3\n");
}

TEST(InfoDocument, EmptyInfoWithoutTitle) {
  Info info;
  // A missing title is written as null and not left out, so both keys are present even for an Info
  // with nothing in it.
  EXPECT_EQ(json_document(info), "{\n  \"title\": null,\n  \"infoFields\": []\n}");
  EXPECT_EQ(*yaml_document(info), "title: null\ninfoFields: []\n");
}

// Every field kind once, with the awkward values: nulls, empty lists, escapes, extreme times.
Info every_field() {
  Info info;
  // A title with an empty name differs from no title at all: it gives "" in JSON and '' in YAML,
  // not null. The quotes in the version must be escaped in JSON but can stand as they are in a
  // plain YAML text.
  info.title = Title{"", "git \"2\""};
  // Several values are chosen for one rule each. The creation time is one second before year 0000
  // begins, so it has no ISO date and comes out as a number. The texts "0123456" and "1.0" look
  // like numbers, which matters for YAML quoting. 1e-6 needs the exponent form, and NAN has no
  // JSON number. The second ContributorsInfo value, 3, appears in neither document.
  info.info_fields = {
      ProjectInfo{"repo", 2, 3},
      DescriptionInfo{std::nullopt},
      HeadInfo{HeadRefs{"0123456", {"main", "origin/main"}}},
      PendingInfo{0, 0, 0},
      VersionInfo{"1.0"},
      UnreleasedInfo{"v1.0", 4},
      CreatedInfo{Time{-62167219201, 0}},
      LanguagesInfo{{{Language::Rust, 100.0}, {Language::Cpp, 1e-6}, {Language::Go, NAN}}},
      DependenciesInfo{0, std::nullopt},
      AuthorsInfo{{Author{"Zoë \x1b", std::nullopt, 5, 100}}},
      LastChangeInfo{Time{1709647629, 0}},
      ActivityInfo{{0, 0, 1}},
      ContributorsInfo{7, 3},
      UrlInfo{""},
      CommitsInfo{5, true},
      ChurnInfo{{FileChurn{"src/a b.rs", 2}}, 5},
      LocInfo{10},
      SizeInfo{2048, 2},
      LicenseInfo{"MIT"},
  };
  return info;
}

TEST(InfoDocument, JsonOfEveryFieldKind) {
  EXPECT_EQ(json_document(every_field()),
            R"({
  "title": {
    "gitUsername": "",
    "gitVersion": "git \"2\""
  },
  "infoFields": [
    {
      "ProjectInfo": {
        "repoName": "repo",
        "numberOfBranches": 2,
        "numberOfTags": 3
      }
    },
    {
      "DescriptionInfo": {
        "description": null
      }
    },
    {
      "HeadInfo": {
        "headRefs": {
          "shortCommitId": "0123456",
          "refs": [
            "main",
            "origin/main"
          ]
        }
      }
    },
    {
      "PendingInfo": {
        "added": 0,
        "deleted": 0,
        "modified": 0
      }
    },
    {
      "VersionInfo": {
        "version": "1.0"
      }
    },
    {
      "UnreleasedInfo": {
        "tag": "v1.0",
        "commitsSinceTag": 4
      }
    },
    {
      "CreatedInfo": {
        "creationDate": -62167219201
      }
    },
    {
      "LanguagesInfo": {
        "languagesWithPercentage": [
          {
            "language": "Rust",
            "percentage": 100.0
          },
          {
            "language": "Cpp",
            "percentage": 1e-6
          },
          {
            "language": "Go",
            "percentage": null
          }
        ]
      }
    },
    {
      "DependenciesInfo": {
        "numberOfDependencies": 0,
        "manifestType": null
      }
    },
    {
      "AuthorsInfo": {
        "authors": [
          {
            "name": "Zoë \u001b",
            "email": null,
            "nbrOfCommits": 5,
            "contribution": 100
          }
        ]
      }
    },
    {
      "LastChangeInfo": {
        "lastChange": "2024-03-05T14:07:09Z"
      }
    },
    {
      "ActivityInfo": {
        "commitsByMonth": [
          0,
          0,
          1
        ]
      }
    },
    {
      "ContributorsInfo": {
        "totalNumberOfAuthors": 7
      }
    },
    {
      "UrlInfo": {
        "repoUrl": ""
      }
    },
    {
      "CommitsInfo": {
        "numberOfCommits": 5,
        "isShallow": true
      }
    },
    {
      "ChurnInfo": {
        "file_churns": [
          {
            "filePath": "src/a b.rs",
            "nbrOfCommits": 2
          }
        ],
        "churn_pool_size": 5
      }
    },
    {
      "LocInfo": {
        "linesOfCode": 10
      }
    },
    {
      "SizeInfo": {
        "repoSize": 2048,
        "fileCount": 2
      }
    },
    {
      "LicenseInfo": {
        "license": "MIT"
      }
    }
  ]
})");
}

TEST(InfoDocument, YamlOfEveryFieldKind) {
  auto yaml = yaml_document(every_field());
  ASSERT_TRUE(yaml.ok());
  // '0123456' and '1.0' are quoted because a YAML reader could otherwise take them for numbers,
  // while v1.0 needs no quotes. The ESC in the author's name forces double quotes, the only YAML
  // style with escapes. NaN is kept as .nan, where JSON has to fall back to null.
  EXPECT_EQ(*yaml,
            "title:\n"
            "  gitUsername: ''\n"
            "  gitVersion: git \"2\"\n"
            "infoFields:\n"
            "- ProjectInfo:\n"
            "    repoName: repo\n"
            "    numberOfBranches: 2\n"
            "    numberOfTags: 3\n"
            "- DescriptionInfo:\n"
            "    description: null\n"
            "- HeadInfo:\n"
            "    headRefs:\n"
            "      shortCommitId: '0123456'\n"
            "      refs:\n"
            "      - main\n"
            "      - origin/main\n"
            "- PendingInfo:\n"
            "    added: 0\n"
            "    deleted: 0\n"
            "    modified: 0\n"
            "- VersionInfo:\n"
            "    version: '1.0'\n"
            "- UnreleasedInfo:\n"
            "    tag: v1.0\n"
            "    commitsSinceTag: 4\n"
            "- CreatedInfo:\n"
            "    creationDate: -62167219201\n"
            "- LanguagesInfo:\n"
            "    languagesWithPercentage:\n"
            "    - language: Rust\n"
            "      percentage: 100.0\n"
            "    - language: Cpp\n"
            "      percentage: 1e-6\n"
            "    - language: Go\n"
            "      percentage: .nan\n"
            "- DependenciesInfo:\n"
            "    numberOfDependencies: 0\n"
            "    manifestType: null\n"
            "- AuthorsInfo:\n"
            "    authors:\n"
            "    - name: \"Zoë \\e\"\n"
            "      email: null\n"
            "      nbrOfCommits: 5\n"
            "      contribution: 100\n"
            "- LastChangeInfo:\n"
            "    lastChange: 2024-03-05T14:07:09Z\n"
            "- ActivityInfo:\n"
            "    commitsByMonth:\n"
            "    - 0\n"
            "    - 0\n"
            "    - 1\n"
            "- ContributorsInfo:\n"
            "    totalNumberOfAuthors: 7\n"
            "- UrlInfo:\n"
            "    repoUrl: ''\n"
            "- CommitsInfo:\n"
            "    numberOfCommits: 5\n"
            "    isShallow: true\n"
            "- ChurnInfo:\n"
            "    file_churns:\n"
            "    - filePath: src/a b.rs\n"
            "      nbrOfCommits: 2\n"
            "    churn_pool_size: 5\n"
            "- LocInfo:\n"
            "    linesOfCode: 10\n"
            "- SizeInfo:\n"
            "    repoSize: 2048\n"
            "    fileCount: 2\n"
            "- LicenseInfo:\n"
            "    license: MIT\n");
}

TEST(InfoDocument, MultiLineAndEmojiTextsInYaml) {
  Info info;
  info.info_fields.push_back(DescriptionInfo{"first line\nsecond 🔥"});
  info.info_fields.push_back(AuthorsInfo{{Author{"Ana 🍇", "ana@example.com", 1, 100}}});
  auto yaml = yaml_document(info);
  ASSERT_TRUE(yaml.ok());
  // A text with a line break becomes a block scalar, its lines indented two blanks deeper than the
  // key. The dash in |- says that no line break follows the last line, so the text reads back
  // unchanged. Emoji are written as they are and don't cause quoting.
  EXPECT_EQ(*yaml,
            "title: null\n"
            "infoFields:\n"
            "- DescriptionInfo:\n"
            "    description: |-\n"
            "      first line\n"
            "      second 🔥\n"
            "- AuthorsInfo:\n"
            "    authors:\n"
            "    - name: Ana 🍇\n"
            "      email: ana@example.com\n"
            "      nbrOfCommits: 1\n"
            "      contribution: 100\n");
}

TEST(InfoDocument, TimestampsAtTheEdgesOfTheIsoRange) {
  // The first two rows are the first and last second that still get a quoted ISO date. One second
  // past the end, 253402300800, the value becomes a bare number, and the int64_t minimum must take
  // the same way out without overflowing.
  struct Case {
    int64_t seconds;
    const char* json;
  } cases[] = {
      {-62167219200, "\"0000-01-01T00:00:00Z\""},
      {253402300799, "\"9999-12-31T23:59:59Z\""},
      {253402300800, "253402300800"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    Info info;
    info.info_fields.push_back(CreatedInfo{Time{c.seconds, 0}});
    std::string doc = json_document(info);
    // Searching for key and value together also tells the two forms apart: a quoted value would
    // put a quote right after the blank, so a row expecting a bare number would not match.
    EXPECT_NE(doc.find(std::string("\"creationDate\": ") + c.json), std::string::npos) << doc;
  }
}

}  // namespace
}  // namespace rg
