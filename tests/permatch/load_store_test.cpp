/*
 * Builds MessagePack documents byte by byte, compresses them with zstd behind an eleven-byte tag,
 * and checks what load_store makes of them: a Store with the expected contents or an exact error
 * message. The small helpers at the top compose the documents from the inside out, from gram set
 * to text data, entry, store and blob. The later tests go below load_store and drive MsgpackReader
 * and ReadAheadSource directly, fed by a source that delivers its bytes in small pieces.
 */
#include "permatch/load_store.h"

#include <gtest/gtest.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/msgpack_reader.h"
#include "store/read_ahead_source.h"

namespace permatch {
namespace {

using Bytes = std::vector<uint8_t>;

// MessagePack containers have no closing mark, so joining a header and its elements is all it
// takes to build one. The number given to arr or map must match the elements that follow, as
// nothing here checks it.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The length shares its byte with the marker, so arr and map hold at most 15 elements: arr(16)
// would give 0x90, an empty array, and map(16) would give 0x90 too, an array instead of a map.
Bytes arr(uint8_t n) { return {static_cast<uint8_t>(0x90 | n)}; }
Bytes map(uint8_t n) { return {static_cast<uint8_t>(0x80 | n)}; }
// Takes at most 31 bytes. At 32 the length bit is already part of 0xa0, so the marker would
// announce an empty string and the text after it would be read as further values.
Bytes str(std::string_view s) {
  Bytes out{static_cast<uint8_t>(0xa0 | s.size())};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}
// The length has a byte of its own, which allows up to 255 bytes.
Bytes bin(std::string_view s) {
  Bytes out{0xc4, static_cast<uint8_t>(s.size())};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}
Bytes u(uint8_t v) { return {v}; }  // positive fixint (v < 128)
// Constants at namespace scope are initialised from top to bottom within a file, so this must stay
// above kTextData, which copies it.
const Bytes nil{0xc0};

// One gram "a b" counted once: [{"a b": 1}, 2, 1].
const Bytes kSet = cat({arr(3), map(1), str("a b"), u(1), u(2), u(1)});
// Positional order: match_data, lines_view as a pair, lines_normalized, text_processed. The last
// two are optional and nil here.
const Bytes kTextData = cat({arr(4), kSet, arr(2), u(0), u(0), nil, nil});
const Bytes kEntry = cat({arr(4), kTextData, arr(0), arr(0), arr(0)});

// In array form the store has one element, the map from licence name to entry.
Bytes store_of(Bytes entries_map) { return cat({arr(1), entries_map}); }
Bytes one_entry(Bytes entry) { return store_of(cat({map(1), str("MIT"), entry})); }

// The buffer starts at the worst-case size, so compression cannot run out of room, and is then cut
// to the bytes written.
Bytes frame(const Bytes& document) {
  Bytes out(ZSTD_compressBound(document.size()));
  const size_t n = ZSTD_compress(out.data(), out.size(), document.data(), document.size(), 3);
  EXPECT_FALSE(ZSTD_isError(n));
  out.resize(n);
  return out;
}
// The tag stands uncompressed in front of the frame.
Bytes blob(const Bytes& document, std::string_view tag = "permatch-04") {
  Bytes out(tag.begin(), tag.end());
  Bytes f = frame(document);
  out.insert(out.end(), f.begin(), f.end());
  return out;
}

// Success turns into a text that equals no expected message, so a document that loads by mistake
// shows up as a plain string mismatch.
std::string error_of(const Bytes& blob_bytes) {
  Expected<Store> store = load_store(blob_bytes);
  return store.ok() ? std::string("<loaded>") : store.message();
}

// A failed load is recorded without leaving the test, since ASSERT macros cannot be used in a
// function that returns a value. The caller then gets an empty Store, which is why tests assert
// the number of licences before they index into it.
Store loaded(const Bytes& blob_bytes) {
  Expected<Store> store = load_store(blob_bytes);
  if (!store.ok()) ADD_FAILURE() << store.message();
  return store.ok() ? std::move(store).value() : Store{};
}

// A gram that is not in the set counts 0.
uint32_t count_of(const NgramSet& set, std::string_view gram) { return set.map.find(gram); }

// Arrays nested `depth` deep around nil.
Bytes nested(size_t depth) {
  // 0x91 is an array of one element, so a run of them opens one level per byte.
  Bytes out(depth, 0x91);
  out.push_back(0xc0);
  return out;
}

TEST(LoadStore, ReportsDecodeFailuresWithTheirWholeMessage) {
  struct Case {
    const char* what;
    Bytes document;
    const char* message;
  };
  // Each document is built to stop at one defect. The numbers sit just past a limit where there is
  // one: 0xcd 01 00 is 256 for a u8, and the 0xcf value is 4294967296, one more than a u32 holds.
  // A bin in place of a struct or sequence is taken as a sequence of its bytes, so bin("\x07") as
  // aliases complains about the integer 7, while a bin in place of the licenses map is refused as
  // a byte array. Under the outer map, 1023 nested arrays make 1024 open containers, one too many.
  const Case cases[] = {
      {"empty store array", arr(0), "invalid length 0, expected struct Store with 1 element"},
      {"store array too long", cat({arr(2), map(0), nil}),
       "array had incorrect length, expected 1"},
      {"licenses twice", cat({map(2), str("licenses"), map(0), str("licenses"), map(0)}),
       "duplicate field `licenses`"},
      {"licenses missing", map(0), "missing field `licenses`"},
      {"short entry", one_entry(cat({arr(3), kTextData, arr(0), arr(0)})),
       "invalid length 3, expected struct LicenseEntry with 4 elements"},
      {"text data without lines_view",
       one_entry(cat({arr(4), cat({map(1), str("match_data"), kSet}), arr(0), arr(0), arr(0)})),
       "missing field `lines_view`"},
      {"n beyond u8",
       one_entry(cat({arr(4),
                      cat({arr(4), cat({arr(3), map(0), Bytes{0xcd, 0x01, 0x00}, u(0)}), arr(2),
                           u(0), u(0), nil, nil}),
                      arr(0), arr(0), arr(0)})),
       "invalid value: integer `256`, expected u8"},
      {"count beyond u32",
       one_entry(cat(
           {arr(4),
            cat({arr(4),
                 cat({arr(3), map(1), str("a b"), Bytes{0xcf, 0, 0, 0, 1, 0, 0, 0, 0}, u(2), u(1)}),
                 arr(2), u(0), u(0), nil, nil}),
            arr(0), arr(0), arr(0)})),
       "invalid value: integer `4294967296`, expected u32"},
      {"negative count",
       one_entry(cat({arr(4),
                      cat({arr(4), cat({arr(3), map(1), str("a b"), Bytes{0xff}, u(2), u(1)}),
                           arr(2), u(0), u(0), nil, nil}),
                      arr(0), arr(0), arr(0)})),
       "invalid value: integer `-1`, expected u32"},
      {"float count",
       one_entry(
           cat({arr(4),
                cat({arr(4),
                     cat({arr(3), map(1), str("a b"), Bytes{0xca, 0x3f, 0xc0, 0, 0}, u(2), u(1)}),
                     arr(2), u(0), u(0), nil, nil}),
                arr(0), arr(0), arr(0)})),
       "invalid type: floating point `1.5`, expected u32"},
      {"str not UTF-8", store_of(cat({map(1), Bytes{0xa2, 'a', 0xff}, kEntry})),
       "string found to be invalid utf8: invalid UTF-8 sequence at byte 1"},
      {"gram not UTF-8",
       one_entry(cat({arr(4),
                      cat({arr(4), cat({arr(3), map(1), Bytes{0xa2, 'a', 0xff}, u(1), u(2), u(1)}),
                           arr(2), u(0), u(0), nil, nil}),
                      arr(0), arr(0), arr(0)})),
       "string found to be invalid utf8: invalid UTF-8 sequence at byte 1"},
      {"bin not UTF-8", store_of(cat({map(1), Bytes{0xc4, 1, 0xff}, kEntry})),
       "invalid value: byte array, expected a string"},
      {"nil match_data",
       one_entry(
           cat({arr(4), cat({arr(4), nil, arr(2), u(0), u(0), nil, nil}), arr(0), arr(0), arr(0)})),
       "invalid type: unit value, expected struct NgramSet"},
      {"string for an entry", store_of(cat({map(1), str("MIT"), str("x")})),
       "invalid type: string \"x\", expected struct LicenseEntry"},
      {"boolean for the licenses", cat({arr(1), Bytes{0xc3}}),
       "invalid type: boolean `true`, expected a map"},
      {"bin for the licenses", cat({arr(1), bin("")}), "invalid type: byte array, expected a map"},
      {"bin store", bin("\x05"), "invalid type: integer `5`, expected a map"},
      {"empty bin store", bin(""), "invalid length 0, expected struct Store with 1 element"},
      {"bin entry", store_of(cat({map(1), str("MIT"), bin("\x07")})),
       "invalid type: integer `7`, expected struct TextData"},
      {"bin aliases", one_entry(cat({arr(4), kTextData, bin("\x07"), arr(0), arr(0)})),
       "invalid type: integer `7`, expected a string"},
      {"map aliases", one_entry(cat({arr(4), kTextData, map(0), arr(0), arr(0)})),
       "invalid type: map, expected a sequence"},
      {"short lines_view",
       one_entry(
           cat({arr(4), cat({arr(4), kSet, arr(1), u(0), nil, nil}), arr(0), arr(0), arr(0)})),
       "invalid length 1, expected a tuple of size 2"},
      {"long lines_view",
       one_entry(cat({arr(4), cat({arr(4), kSet, arr(3), u(0), u(0), u(0), nil, nil}), arr(0),
                      arr(0), arr(0)})),
       "array had incorrect length, expected 2"},
      {"extension for a name", store_of(cat({map(1), Bytes{0xd4, 1, 0}, kEntry})),
       "invalid type: newtype struct, expected a string"},
      {"boolean field identifier", cat({map(1), Bytes{0xc3}, map(0)}),
       "invalid type: boolean `true`, expected field identifier"},
      {"reserved marker", cat({arr(1), Bytes{0xc1}}), "wrong msgpack marker Reserved"},
      {"reserved marker in a skipped value", cat({map(1), str("other"), Bytes{0xc1}}),
       "wrong msgpack marker Reserved"},
      {"too deep in a skipped value", cat({map(1), str("other"), nested(1023)}),
       "depth limit exceeded"},
      {"ends before a marker", arr(1),
       "IO error while reading marker: failed to fill whole buffer"},
      {"ends inside a length", cat({arr(1), Bytes{0xde, 0x00}}),
       "IO error while reading data: failed to fill whole buffer"},
      {"ends inside a payload", store_of(cat({map(1), Bytes{0xa5, 'a', 'b'}})),
       "IO error while reading data: unexpected end of file"},
  };
  // The prefix is the same for all decode failures, so the table holds just the part that differs.
  for (const Case& c : cases)
    EXPECT_EQ(error_of(blob(c.document)),
              std::string("Could not initialize the license detector: ") + c.message)
        << c.what;
}

TEST(LoadStore, LoadsTheArrayForm) {
  Store store = loaded(blob(one_entry(kEntry)));
  ASSERT_EQ(store.licenses.size(), 1u);
  EXPECT_EQ(store.licenses[0].first, "MIT");
  const TextData& original = store.licenses[0].second.original;
  EXPECT_EQ(count_of(original.match_data, "a b"), 1u);
  EXPECT_EQ(original.match_data.size, 1u);
  EXPECT_FALSE(original.lines_normalized.has_value());
  EXPECT_FALSE(original.text_processed.has_value());
}

// The replacement has the same length as the usual tag, so the frame still begins at the same
// offset.
TEST(LoadStore, SkipsTheTagWithoutComparingIt) {
  EXPECT_EQ(loaded(blob(one_entry(kEntry), "XXXXXXXXXXX")).licenses.size(), 1u);
}

TEST(LoadStore, LoadsMapFormsKeyedByNameOrIndex) {
  // The fields come in reverse of their positional order and mix a name with an index. Leaving out
  // lines_normalized and text_processed is allowed and gives empty optionals, whereas a missing
  // lines_view is an error.
  const Bytes text_data_map = cat(
      {map(2), str("lines_view"), arr(2), u(0), u(3), Bytes{0x00}, kSet});  // match_data by index 0
  // The unknown "comment" value holds a map, and in it an extension: 0xd5 is followed by a type
  // byte and two data bytes. If skipping left even one of these unread, the next key would be
  // taken from the wrong place and "headers" would not be recognised.
  const Bytes entry_map =
      cat({map(5), str("original"), text_data_map, str("aliases"), arr(1), str("Expat"),
           // Unknown keys with nested values are skipped whole.
           str("comment"), cat({arr(2), map(1), str("k"), Bytes{0xd5, 1, 2, 3}, nil}),
           str("headers"), arr(0), Bytes{0x03}, arr(0)});
  Store store = loaded(blob(cat({map(1), str("licenses"), map(1), str("MIT"), entry_map})));
  ASSERT_EQ(store.licenses.size(), 1u);
  const LicenseEntry& e = store.licenses[0].second;
  EXPECT_EQ(e.aliases, std::vector<std::string>{"Expat"});
  EXPECT_EQ(e.original.lines_view, (std::pair<uint64_t, uint64_t>{0, 3}));
  EXPECT_FALSE(e.original.lines_normalized.has_value());
  EXPECT_EQ(count_of(e.original.match_data, "a b"), 1u);

  // The store by integer key 0.
  EXPECT_EQ(loaded(blob(cat({map(1), Bytes{0x00}, map(1), str("MIT"), kEntry}))).licenses.size(),
            1u);
}

TEST(LoadStore, KeepsTheLaterOfRepeatedKeys) {
  // The stored size 9 matches neither the kept count 7 nor the sum 1 + 7 = 8, so the check on it
  // below proves that the size comes from the document and is not worked out again from the grams.
  const Bytes set = cat({arr(3), map(2), str("a b"), u(1), str("a b"), u(7), u(2), u(9)});
  const Bytes first =
      cat({arr(4), cat({arr(4), set, arr(2), u(0), u(0), nil, nil}), arr(0), arr(0), arr(0)});
  const Bytes second = cat({arr(4), kTextData, arr(1), str("later"), arr(0), arr(0)});
  // X appears before and after Y. Two entries must remain, with X still at index 0 but holding the
  // value that came last.
  Store store =
      loaded(blob(store_of(cat({map(3), str("X"), first, str("Y"), kEntry, str("X"), second}))));
  ASSERT_EQ(store.licenses.size(), 2u);
  EXPECT_EQ(store.licenses[0].first, "X");
  EXPECT_EQ(store.licenses[0].second.aliases, std::vector<std::string>{"later"});

  Store grams = loaded(blob(one_entry(first)));
  EXPECT_EQ(count_of(grams.licenses[0].second.original.match_data, "a b"), 7u);
  EXPECT_EQ(grams.licenses[0].second.original.match_data.size, 9u);  // the stored size
}

// Sets past the compact packing of the built-in corpus: texts of more than 64 KiB, counts of 256
// and more, grams out of order; each in both orders of its grams.
TEST(LoadStore, KeepsLargeSetsExactly) {
  struct Case {
    const char* what;
    size_t grams;
    size_t gram_length;
    uint32_t top_count;
  };
  // 300 grams of 250 bytes make 75000 bytes of text, past 65536. The top counts of 300 and 70000
  // need more than one and more than two bytes.
  const Case cases[] = {
      {"small", 3, 3, 5},
      {"long texts", 300, 250, 5},
      {"large counts", 20, 3, 70000},
      {"large counts after an odd number of ends", 21, 3, 70000},
      {"both", 300, 250, 300},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (reversed ? ", reversed" : ""));
      std::vector<std::string> grams;
      for (size_t i = 0; i < c.grams; ++i) {
        // Turns the index into two letters, so the grams are distinct and ascend with it for up to
        // 676 of them: 0 gives "gaa w", 27 gives "gbb w". These are already 5 bytes long, so a
        // gram_length of 3 leaves them as they are, and 250 pads them with x.
        std::string gram = "g" + std::string(1, static_cast<char>('a' + i / 26 % 26)) +
                           std::string(1, static_cast<char>('a' + i % 26)) + " w";
        gram.resize(c.gram_length < gram.size() ? gram.size() : c.gram_length, 'x');
        grams.push_back(gram);
      }
      // 0xde is a map with a 16-bit length, high byte first, because 300 pairs do not fit the
      // short form: 300 becomes 0x01 0x2c.
      Bytes pairs{0xde, static_cast<uint8_t>(c.grams >> 8), static_cast<uint8_t>(c.grams)};
      uint64_t size = 0;
      for (size_t k = 0; k < c.grams; ++k) {
        // Only the order of writing is reversed. The top count stays with gram 0, so the same
        // expectations serve both directions.
        const size_t i = reversed ? c.grams - 1 - k : k;
        const uint32_t count = i == 0 ? c.top_count : 1;
        size += count;
        // 0xd9 announces a string with a one-byte length, enough for 250 bytes. The count follows
        // as 0xce and four bytes, high byte first, even when it is 1.
        pairs.push_back(0xd9);
        pairs.push_back(static_cast<uint8_t>(grams[i].size()));
        pairs.insert(pairs.end(), grams[i].begin(), grams[i].end());
        pairs.insert(pairs.end(),
                     {0xce, static_cast<uint8_t>(count >> 24), static_cast<uint8_t>(count >> 16),
                      static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
      }
      const Bytes size_bytes{0xce, static_cast<uint8_t>(size >> 24),
                             static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8),
                             static_cast<uint8_t>(size)};
      const Bytes set = cat({arr(3), pairs, u(2), size_bytes});
      const Bytes data = cat({arr(4), set, arr(2), u(0), u(0), nil, nil});
      Store store = loaded(blob(one_entry(cat({arr(4), data, arr(0), arr(0), arr(0)}))));
      ASSERT_EQ(store.licenses.size(), 1u);
      const NgramSet& loaded_set = store.licenses[0].second.original.match_data;
      EXPECT_EQ(loaded_set.map.distinct(), c.grams);
      EXPECT_EQ(count_of(loaded_set, grams[0]), c.top_count);
      EXPECT_EQ(count_of(loaded_set, grams[c.grams - 1]), c.grams == 1 ? c.top_count : 1u);
      EXPECT_EQ(count_of(loaded_set, "g w"), 0u);
      std::vector<std::string> order;
      loaded_set.map.for_each([&](std::string_view gram, uint32_t) { order.emplace_back(gram); });
      // The grams were generated in ascending order, so this also shows that iteration ascends
      // when the document listed them backwards.
      EXPECT_EQ(order, grams);
      // Scored like the same grams counted from a text: the first gram once against c.top_count.
      NgramSet counted = NgramSet::from_text(grams[0], 2);
      EXPECT_EQ(common_count(counted.map, loaded_set.map), 1u);
    }
  }
}

TEST(LoadStore, AcceptsEveryIntegerFormAndBinTexts) {
  // Small values are written in wider forms than they need: 3 as a signed byte, 5 in 16 bits, n in
  // 8 and the size in 64. The size 8 is the true sum 3 + 5. The grams are out of order, and one is
  // a bin, which is accepted as text when it is valid UTF-8.
  const Bytes set =
      cat({arr(3), map(2), bin("c d"), Bytes{0xd0, 0x03}, str("a b"), Bytes{0xcd, 0x00, 0x05},
           Bytes{0xcc, 2}, Bytes{0xcf, 0, 0, 0, 0, 0, 0, 0, 8}});
  // The two-byte bin stands for the pair {1, 2}, and the empty bin in the entry below for a list
  // of no aliases.
  const Bytes header = cat({arr(4), set, bin("\x01\x02"), arr(1), str("line"), str("a b")});
  const Bytes entry = cat({arr(4), kTextData, bin(""), arr(1), header, arr(0)});
  Store store = loaded(blob(one_entry(entry)));
  ASSERT_EQ(store.licenses.size(), 1u);
  const LicenseEntry& e = store.licenses[0].second;
  EXPECT_TRUE(e.aliases.empty());
  ASSERT_EQ(e.headers.size(), 1u);
  EXPECT_EQ(count_of(e.headers[0].match_data, "c d"), 3u);
  EXPECT_EQ(count_of(e.headers[0].match_data, "a b"), 5u);
  EXPECT_EQ(e.headers[0].match_data.size, 8u);
  EXPECT_EQ(e.headers[0].lines_view, (std::pair<uint64_t, uint64_t>{1, 2}));
  EXPECT_EQ(e.headers[0].text_processed, "a b");
}

// One level more is refused, as the table of decode failures shows with nested(1023).
TEST(LoadStore, AllowsContainersUpToTheDepthBudget) {
  // The store map itself is open as well: 1 + 1022 = 1023 containers.
  Store store = loaded(blob(cat({map(2), str("other"), nested(1022), str("licenses"), map(0)})));
  EXPECT_TRUE(store.licenses.empty());
}

// 0xc1 is the reserved marker, which fails wherever it is decoded, so loading succeeds only if
// reading stops at the end of the store. It is placed once in a second frame and once behind the
// store in the same frame.
TEST(LoadStore, ReadsNothingAfterTheStore) {
  Bytes two = blob(one_entry(kEntry));
  Bytes extra = frame(Bytes{0xc1, 0xc1});
  two.insert(two.end(), extra.begin(), extra.end());
  EXPECT_EQ(loaded(two).licenses.size(), 1u);

  Bytes trailing = one_entry(kEntry);
  trailing.push_back(0xc1);
  EXPECT_EQ(loaded(blob(trailing)).licenses.size(), 1u);
}

TEST(LoadStore, ReadsADocumentSplitOverTwoFrames) {
  const Bytes document = one_entry(kEntry);
  const size_t half = document.size() / 2;
  Bytes split(std::string_view("permatch-04").begin(), std::string_view("permatch-04").end());
  // Each half is compressed on its own and is no complete document alone, so the decoder has to
  // carry on into the second frame in the middle of a value or between two. The tag comes once,
  // before the first frame.
  for (const Bytes& part : {Bytes(document.begin(), document.begin() + half),
                            Bytes(document.begin() + half, document.end())}) {
    Bytes f = frame(part);
    split.insert(split.end(), f.begin(), f.end());
  }
  EXPECT_EQ(loaded(split).licenses.size(), 1u);
}

// How much of the document can still be unpacked from the shortened frame decides whether a marker
// or data is being read when the input runs out, so both messages are accepted. With the tag alone
// no byte is ever delivered, and the failure must come at the first marker.
TEST(LoadStore, ReportsAFrameCutShort) {
  Bytes cut = blob(one_entry(kEntry));
  cut.resize(cut.size() - 3);
  const std::string message = error_of(cut);
  EXPECT_TRUE(message ==
                  "Could not initialize the license detector: IO error while reading "
                  "marker: incomplete frame" ||
              message ==
                  "Could not initialize the license detector: IO error while reading "
                  "data: incomplete frame")
      << message;

  const std::string tag_only = "permatch-04";
  EXPECT_EQ(error_of(Bytes(tag_only.begin(), tag_only.end())),
            "Could not initialize the license detector: IO error while reading marker: "
            "incomplete frame");
}

TEST(LoadStore, ReportsDataThatIsNoFrame) {
  const std::string garbage = "permatch-04 this is not a frame";
  // zstd returns its errors as negated codes in a size_t, and ZSTD_getErrorName expects that form,
  // hence the negation. Asking the library for the text keeps the test free of its exact wording.
  EXPECT_EQ(
      error_of(Bytes(garbage.begin(), garbage.end())),
      std::string("Could not initialize the license detector: IO error while reading "
                  "marker: ") +
          ZSTD_getErrorName(static_cast<size_t>(-static_cast<int>(ZSTD_error_prefix_unknown))));
}

// A source that hands out its bytes a few at a time, then an error or the end.
class ChunkedSource : public ByteSource {
 public:
  // The chunk must be above 0, because a refill that delivers nothing means the end. Without an
  // error the source simply ends.
  ChunkedSource(Bytes bytes, size_t chunk, std::optional<std::string> error = std::nullopt)
      : bytes_(std::move(bytes)), chunk_(chunk), error_(std::move(error)) {}
  // The window points into bytes_ itself, so it stays valid for the life of the source. At the end
  // the position no longer moves, and further calls give the same count of 0 and the same error.
  SourceRead refill() override {
    if (pos_ == bytes_.size()) return {0, error_};
    const size_t n = std::min(chunk_, bytes_.size() - pos_);
    next = bytes_.data() + pos_;
    end = next + n;
    pos_ += n;
    return {n, std::nullopt};
  }

 private:
  Bytes bytes_;
  size_t chunk_;
  std::optional<std::string> error_;
  size_t pos_ = 0;
};

// With one byte per delivery, the four-byte number and the five-byte payload both have to be
// pieced together from several refills. A marker that is put back must come out again before any
// new byte, and the number is read high byte first.
TEST(MsgpackReader, ReadsAcrossDeliveries) {
  ChunkedSource source(Bytes{0x92, 0x12, 0x34, 0x56, 0x78, 'h', 'e', 'l', 'l', 'o'}, 1);
  MsgpackReader reader(source);
  EXPECT_EQ(reader.marker(), 0x92);
  reader.put_back(0x92);
  EXPECT_EQ(reader.marker(), 0x92);
  EXPECT_EQ(reader.number(4), 0x12345678u);
  EXPECT_EQ(reader.payload(5), "hello");
}

TEST(MsgpackReader, NamesWhereTheDataEnded) {
  struct Case {
    Bytes bytes;
    std::optional<std::string> error;
    int step;  // 0: marker, 1: number, 2: payload
    const char* message;
  };
  // In steps 1 and 2 one byte is there where two are asked for. If the source gives an error, its
  // text is used; if it just ends, a number and a payload word the end differently.
  const Case cases[] = {
      {{}, std::nullopt, 0, "IO error while reading marker: failed to fill whole buffer"},
      {{1}, std::nullopt, 1, "IO error while reading data: failed to fill whole buffer"},
      {{'a'}, std::nullopt, 2, "IO error while reading data: unexpected end of file"},
      {{}, "incomplete frame", 0, "IO error while reading marker: incomplete frame"},
      {{1}, "incomplete frame", 1, "IO error while reading data: incomplete frame"},
      {{'a'},
       "Corrupted block detected",
       2,
       "IO error while reading data: Corrupted block detected"},
  };
  // DecodeError carries the bare message here, without the prefix about the license detector that
  // load_store's errors have.
  for (const Case& c : cases) {
    ChunkedSource source(c.bytes, 1, c.error);
    MsgpackReader reader(source);
    std::string message = "<no error>";
    try {
      if (c.step == 0) (void)reader.marker();
      if (c.step == 1) (void)reader.number(2);
      if (c.step == 2) (void)reader.payload(2);
    } catch (const DecodeError& e) {
      message = e.message;
    }
    EXPECT_EQ(message, c.message);
  }
}

// The bytes from all deliveries in order, and the read with count 0 that ended them.
struct Drained {
  Bytes bytes;
  SourceRead last;
};

// Reads `source` to its end or error, then refills once more: the end or error must repeat.
Drained drain(ByteSource& source) {
  Drained out;
  while (true) {
    SourceRead read = source.refill();
    // The window is copied before the count is looked at, so bytes wrongly left in it together
    // with a count of 0 would show up in the comparison.
    out.bytes.insert(out.bytes.end(), source.next, source.end);
    if (read.count == 0) {
      out.last = read;
      break;
    }
  }
  const SourceRead again = source.refill();
  EXPECT_EQ(again.count, 0u);
  EXPECT_EQ(again.error, out.last.error);
  EXPECT_EQ(source.next, source.end);
  return out;
}

// Multiplying by 7 runs through all 256 byte values before repeating, and i / 256 shifts each
// further block by one: out[0] is 0 and out[256] is 1. Blocks delivered twice, dropped or swapped
// therefore change the result.
Bytes counting(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return out;
}

TEST(ReadAheadSource, HandsOnTheInnerBytesEndAndError) {
  struct Case {
    size_t size;
    size_t chunk;
    std::optional<std::string> error;
  };
  // Fewer, as many and many more deliveries than the buffers held ahead.
  const Case cases[] = {
      {0, 4, std::nullopt},    {0, 4, "incomplete frame"},
      {3, 4, std::nullopt},    {12, 4, "Corrupted block detected"},
      {1000, 1, std::nullopt}, {100000, 333, "incomplete frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes by " << c.chunk);
    const Bytes bytes = counting(c.size);
    // The inner source gets its own copy of the bytes, which leaves the original here to compare
    // with.
    ReadAheadSource ahead(std::make_unique<ChunkedSource>(bytes, c.chunk, c.error));
    const Drained got = drain(ahead);
    EXPECT_EQ(got.bytes, bytes);
    EXPECT_EQ(got.last.error, c.error);
  }
}

// 4096 bytes by 16 are 256 deliveries, far more than are taken, so the thread still has work when
// the source goes out of scope. The destructor has to wake and end it, or the test would hang.
TEST(ReadAheadSource, ReaderThatStopsEarlyEndsTheThread) {
  // The reader is destroyed while the thread waits for a free buffer.
  for (size_t taken : {0u, 1u, 5u}) {
    ReadAheadSource ahead(std::make_unique<ChunkedSource>(counting(4096), 16));
    for (size_t i = 0; i < taken; ++i) EXPECT_EQ(ahead.refill().count, 16u);
  }
}

}  // namespace
}  // namespace permatch
