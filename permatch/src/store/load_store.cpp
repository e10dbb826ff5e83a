/*
 * Turns a compressed MessagePack blob into a Store. The load function cuts off a fixed-size tag,
 * opens the rest as a zstd source, puts a read-ahead stage behind it and lets StoreDecoder pull
 * bytes through its reader. The decoder is a recursive descent: a method takes one marker byte,
 * then whatever that marker announces, and calls the next method for nested values. Faults in the
 * data are thrown as DecodeError from any depth and become a Failure only in load. License names
 * and gram sets are placed in the store's arena, while other texts become strings of their own.
 */
#include "permatch/load_store.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "preproc/unicode_text.h"
#include "store/msgpack_reader.h"
#include "store/read_ahead_source.h"
#include "store/zstd_source.h"

namespace permatch {
namespace {

// Length of the tag in front of the compressed frames; load steps over it without looking at its
// content.
constexpr size_t kTagSize = 11;
constexpr size_t kReserveBytes = 1024 * 1024;  // most memory a declared count may reserve

// Caps what is reserved ahead, since a declared count is read before any element has been seen.
// With a 32-byte T, a count of four billion reserves 32,768 places; a list that really is longer
// grows as its elements arrive.
template <class T>
size_t reserve_count(uint64_t declared) {
  return static_cast<size_t>(std::min<uint64_t>(declared, kReserveBytes / sizeof(T)));
}

// The four helpers below are noreturn because callers lean on it: read_text and read_lines_view,
// for example, have no return after a default case that ends in invalid_type.
[[noreturn]] void invalid_type(const std::string& found, std::string_view expected) {
  throw DecodeError{fmt::format("invalid type: {}, expected {}", found, expected)};
}
[[noreturn]] void invalid_value(const std::string& found, std::string_view expected) {
  throw DecodeError{fmt::format("invalid value: {}, expected {}", found, expected)};
}
[[noreturn]] void invalid_length(uint64_t found, std::string_view expected) {
  throw DecodeError{fmt::format("invalid length {}, expected {}", found, expected)};
}
[[noreturn]] void too_long(size_t expected) {
  throw DecodeError{fmt::format("array had incorrect length, expected {}", expected)};
}

// The length of the valid prefix doubles as the zero-based offset of the first bad byte: two good
// bytes followed by a bad one report byte 2.
std::string utf8_fault(std::string_view bytes) {
  return fmt::format("invalid UTF-8 sequence at byte {}", valid_utf8_prefix(bytes));
}

enum class Kind { Int, Nil, Bool, Float, Str, Bin, Array, Map, Ext };

// Sorts a marker by range first, then by single value. The order of the range tests matters, as
// each relies on the ones before: 0xa5 is past the map and array limits, so the test against 0xbf
// may call it a string. It reads nothing from the stream.
Kind kind_of(uint8_t m) {
  if (m <= 0x7f || m >= 0xe0) return Kind::Int;
  if (m <= 0x8f) return Kind::Map;
  if (m <= 0x9f) return Kind::Array;
  if (m <= 0xbf) return Kind::Str;
  switch (m) {
    case 0xc0: return Kind::Nil;
    case 0xc2:
    case 0xc3: return Kind::Bool;
    case 0xc4:
    case 0xc5:
    case 0xc6: return Kind::Bin;
    case 0xc7:
    case 0xc8:
    case 0xc9: return Kind::Ext;
    case 0xca:
    case 0xcb: return Kind::Float;
    case 0xd4:
    case 0xd5:
    case 0xd6:
    case 0xd7:
    case 0xd8: return Kind::Ext;
    case 0xd9:
    case 0xda:
    case 0xdb: return Kind::Str;
    case 0xdc:
    case 0xdd: return Kind::Array;
    case 0xde:
    case 0xdf: return Kind::Map;
    default: return Kind::Int;  // 0xcc..0xd3
  }
}

// An integer of any MessagePack width.
struct Integer {
  bool negative = false;
  uint64_t value = 0;  // the value when not negative, else its two's-complement bits
  // The cast back to signed undoes the widening done by integer(): a value with all 64 bits set
  // and negative true prints as -1.
  std::string text() const {
    return negative ? fmt::format("integer `{}`", static_cast<int64_t>(value))
                    : fmt::format("integer `{}`", value);
  }
};

// Each read method consumes exactly one value, marker included, or throws. Nothing is unwound on a
// throw: a container's leave is then skipped and the target stays half filled, so a decoder that
// has thrown must not be used again; load drops it together with the store.
class StoreDecoder {
 public:
  StoreDecoder(ByteSource& source, Arena& arena) : reader_(source), arena_(arena) {}

  void read_store(Store& store);

 private:
  // What read_record has to know about one struct. The names array is sized for the largest record
  // here, and the `seen` array in read_record has the same size, so a fifth field means enlarging
  // both.
  struct Shape {
    std::string_view record;       // "struct TextData"
    std::string_view with_length;  // "struct TextData with 4 elements"
    std::string_view first_field;  // what the first field expects
    std::array<std::string_view, 4> names;
    size_t fields;
    uint8_t optional_mask;  // bit i: field i may be missing in the map form
  };

  // Calls read_field(i) for the fields present; the callback must consume exactly that field's
  // value, or the next marker is taken from the wrong place.
  template <class ReadField>
  void read_record(const Shape& shape, ReadField&& read_field);

  void read_license_entries(Store& store);
  LicenseEntry read_license_entry();
  TextData read_text_data();
  NgramSet read_ngram_set();
  void read_ngram_counts(NgramSet& set);
  std::pair<uint64_t, uint64_t> read_lines_view();
  template <class T, class ReadElement>
  std::vector<T> read_list(std::string_view element_expected, ReadElement&& read_element);
  std::vector<std::string> read_text_list();
  std::vector<TextData> read_text_data_list();
  std::string_view read_text();  // valid until the next payload read
  uint64_t read_unsigned(uint64_t max, std::string_view expected);
  void skip_value();

  uint64_t length_of(uint8_t m);  // the element, pair or byte count behind a container marker
  Integer integer(uint8_t m);
  std::string describe(uint8_t m);  // the found value, for invalid type messages

  MsgpackReader reader_;
  Arena& arena_;
  // One gram set's pairs while it is read, reused from set to set.
  std::string batch_text_;
  std::vector<size_t> batch_ends_;  // end of each text in batch_text_
  std::vector<uint32_t> batch_counts_;
};

// Call it once, directly after the marker: for the longer forms it takes the length bytes from the
// stream. The short forms carry the length in their low bits, so 0x92 is an array of 2 and 0xb2 a
// string of 18 bytes.
uint64_t StoreDecoder::length_of(uint8_t m) {
  if (m >= 0x80 && m <= 0x8f) return m & 0x0f;
  if (m >= 0x90 && m <= 0x9f) return m & 0x0f;
  if (m >= 0xa0 && m <= 0xbf) return m & 0x1f;
  switch (m) {
    case 0xc4:
    case 0xd9: return reader_.number(1);
    case 0xc5:
    case 0xda:
    case 0xdc:
    case 0xde: return reader_.number(2);
    case 0xc6:
    case 0xdb:
    case 0xdd:
    case 0xdf: return reader_.number(4);
  }
  // Callers ask only for strings, bins, arrays and maps, whose markers are all handled above.
  return 0;
}

// Reads the rest of an integer whose marker is already taken, and widens it to 64 bits.
Integer StoreDecoder::integer(uint8_t m) {
  if (m <= 0x7f) return {false, m};
  // The marker is itself the number: going through int8_t extends the sign, so 0xff becomes -1 and
  // 0xe0 becomes -32.
  if (m >= 0xe0) return {true, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(m)))};
  switch (m) {
    case 0xcc: return {false, reader_.number(1)};
    case 0xcd: return {false, reader_.number(2)};
    case 0xce: return {false, reader_.number(4)};
    case 0xcf: return {false, reader_.number(8)};
  }
  // The narrowing casts bring out the sign of the raw bytes: a one-byte 0xfb is 251 as read and -5
  // after the cast. A signed format may also hold a positive number; 0xd0 followed by 0x05 yields
  // 5 with negative false, so read_unsigned accepts it.
  int64_t v = 0;
  switch (m) {
    case 0xd0: v = static_cast<int8_t>(reader_.number(1)); break;
    case 0xd1: v = static_cast<int16_t>(reader_.number(2)); break;
    case 0xd2: v = static_cast<int32_t>(reader_.number(4)); break;
    default: v = static_cast<int64_t>(reader_.number(8)); break;
  }
  return {v < 0, static_cast<uint64_t>(v)};
}

// For scalars this consumes the value to be able to quote it; for containers it stops at the
// marker. The stream is then no longer at a value boundary, which is acceptable only because the
// callers throw right after.
std::string StoreDecoder::describe(uint8_t m) {
  switch (kind_of(m)) {
    case Kind::Int: return integer(m).text();
    case Kind::Nil: return "unit value";
    case Kind::Bool: return m == 0xc3 ? "boolean `true`" : "boolean `false`";
    case Kind::Float: {
      if (m == 0xca) {
        const auto bits = static_cast<uint32_t>(reader_.number(4));
        float f;
        std::memcpy(&f, &bits, 4);
        return fmt::format("floating point `{}`", f);
      }
      const uint64_t bits = reader_.number(8);
      double d;
      std::memcpy(&d, &bits, 8);
      return fmt::format("floating point `{}`", d);
    }
    case Kind::Str: {
      std::string_view text = reader_.payload(length_of(m));
      // A string that cannot be quoted replaces the type error: this message is thrown instead of
      // the one the caller was building.
      if (!is_valid_utf8(text))
        throw DecodeError{"string found to be invalid utf8: " + utf8_fault(text)};
      return fmt::format("string \"{}\"", text);
    }
    case Kind::Bin: return "byte array";
    case Kind::Array: return "sequence";
    case Kind::Map: return "map";
    case Kind::Ext: return "newtype struct";
  }
  return "unit value";
}

// Accepts a struct either as an array, with fields by position, or as a map, with fields by name
// or number in any order.
template <class ReadField>
void StoreDecoder::read_record(const Shape& shape, ReadField&& read_field) {
  const uint8_t m = reader_.marker();
  switch (kind_of(m)) {
    case Kind::Array: {
      reader_.enter();
      const uint64_t count = length_of(m);
      for (size_t i = 0; i < shape.fields; ++i) {
        // In the array form optional_mask has no say: every field needs an element, if only nil.
        // With 4 fields and a count of 2, fields 0 and 1 are read and then the length 2 is
        // refused.
        if (i == count) invalid_length(count, shape.with_length);
        read_field(i);
      }
      // Surplus elements are reported only after the known fields were decoded, so a fault inside
      // a field is the one that surfaces.
      if (count > shape.fields) too_long(shape.fields);
      reader_.leave();
      return;
    }
    case Kind::Map: {
      reader_.enter();
      const uint64_t pairs = length_of(m);
      std::array<bool, 4> seen{};
      for (uint64_t p = 0; p < pairs; ++p) {
        const uint8_t key = reader_.marker();
        // One past the last field stands for "no such field" until a key matches.
        size_t index = shape.fields;  // unknown
        const Kind key_kind = kind_of(key);
        if (key_kind == Kind::Str || key_kind == Kind::Bin) {
          // The name is a view into the reader's payload, so it has to be compared before the
          // value is read.
          std::string_view name = reader_.payload(length_of(key));
          for (size_t i = 0; i < shape.fields; ++i)
            if (name == shape.names[i]) index = i;
        } else if (key_kind == Kind::Int) {
          const Integer id = integer(key);
          if (id.negative) invalid_type(id.text(), "field identifier");
          // An integer key is a field's position: 2 means the third field, and a number beyond the
          // last field counts as unknown.
          if (id.value < shape.fields) index = static_cast<size_t>(id.value);
        } else {
          invalid_type(describe(key), "field identifier");
        }
        // The value of an unknown key must still be consumed, otherwise its marker would be taken
        // for the next key.
        if (index == shape.fields) {
          skip_value();
          continue;
        }
        if (seen[index]) throw DecodeError{fmt::format("duplicate field `{}`", shape.names[index])};
        seen[index] = true;
        read_field(index);
      }
      // Only the map form gets here. A mask of 0b1100 lets fields 2 and 3 be absent; an absent
      // field keeps its default.
      for (size_t i = 0; i < shape.fields; ++i)
        if (!seen[i] && (shape.optional_mask & (1u << i)) == 0)
          throw DecodeError{fmt::format("missing field `{}`", shape.names[i])};
      reader_.leave();
      return;
    }
    // A bin is taken as a sequence of byte-sized integers, and no record here starts with an
    // integer field, so both outcomes are errors. A first byte of 7 gives "invalid type: integer
    // `7`" with the first field's expectation.
    case Kind::Bin: {
      std::string_view bytes = reader_.payload(length_of(m));
      if (bytes.empty()) invalid_length(0, shape.with_length);
      invalid_type(Integer{false, static_cast<uint8_t>(bytes[0])}.text(), shape.first_field);
    }
    default: invalid_type(describe(m), shape.record);
  }
}

void StoreDecoder::read_store(Store& store) {
  static constexpr Shape kShape{
      "struct Store", "struct Store with 1 element", "a map", {"licenses"}, 1, 0};
  // The record has a single field, so the index passed in carries no information.
  read_record(kShape, [&](size_t) { read_license_entries(store); });
}

void StoreDecoder::read_license_entries(Store& store) {
  const uint8_t m = reader_.marker();
  const Kind kind = kind_of(m);
  if (kind == Kind::Bin) invalid_type("byte array", "a map");
  if (kind != Kind::Map) invalid_type(describe(m), "a map");
  reader_.enter();
  const uint64_t pairs = length_of(m);
  store.licenses.reserve(reserve_count<std::pair<std::string_view, LicenseEntry>>(pairs));
  // Maps each name to its position in store.licenses, which keeps the order of first appearance.
  // The keys are views of the arena copies, not of the reader's buffer.
  std::unordered_map<std::string_view, size_t> index;
  for (uint64_t p = 0; p < pairs; ++p) {
    // Copied before the entry is decoded, because the next payload read invalidates the view.
    const std::string_view name = arena_.copy(read_text());
    LicenseEntry entry = read_license_entry();
    // The size before insertion is the position a new entry will get. For names A, B, A the list
    // ends as A, B, with A holding the third pair's entry.
    auto [it, inserted] = index.try_emplace(name, store.licenses.size());
    if (inserted)
      store.licenses.emplace_back(name, std::move(entry));
    else
      store.licenses[it->second].second = std::move(entry);  // the later pair wins
  }
  reader_.leave();
}

LicenseEntry StoreDecoder::read_license_entry() {
  static constexpr Shape kShape{"struct LicenseEntry",
                                "struct LicenseEntry with 4 elements",
                                "struct TextData",
                                {"original", "aliases", "headers", "alternates"},
                                4,
                                0};
  LicenseEntry entry;
  read_record(kShape, [&](size_t i) {
    switch (i) {
      case 0: entry.original = read_text_data(); break;
      case 1: entry.aliases = read_text_list(); break;
      case 2: entry.headers = read_text_data_list(); break;
      default: entry.alternates = read_text_data_list(); break;
    }
  });
  return entry;
}

TextData StoreDecoder::read_text_data() {
  static constexpr Shape kShape{"struct TextData",
                                "struct TextData with 4 elements",
                                "struct NgramSet",
                                {"match_data", "lines_view", "lines_normalized", "text_processed"},
                                4,
                                0b1100};
  TextData data;
  read_record(kShape, [&](size_t i) {
    if (i >= 2) {
      // Optional fields: nil is none; any other format byte belongs to the field's value.
      const uint8_t m = reader_.marker();
      // The field keeps its default, the same result as leaving it out of the map form.
      if (m == 0xc0) return;
      // The field's own method starts by taking a marker, so this one has to go back.
      reader_.put_back(m);
    }
    switch (i) {
      case 0: data.match_data = read_ngram_set(); break;
      case 1: data.lines_view = read_lines_view(); break;
      case 2: data.lines_normalized = read_text_list(); break;
      default: data.text_processed = std::string(read_text()); break;
    }
  });
  return data;
}

NgramSet StoreDecoder::read_ngram_set() {
  static constexpr Shape kShape{
      "struct NgramSet", "struct NgramSet with 3 elements", "a map", {"map", "n", "size"}, 3, 0};
  NgramSet set;
  read_record(kShape, [&](size_t i) {
    switch (i) {
      case 0: read_ngram_counts(set); break;
      // The limit makes the cast exact: 255 is kept, 256 is refused with an error naming u8.
      case 1: set.n = static_cast<uint8_t>(read_unsigned(UINT8_MAX, "u8")); break;
      default: set.size = read_unsigned(UINT64_MAX, "usize"); break;
    }
  });
  return set;
}

// Collects all pairs of one set in the batch members, then lets GramCounts::assign pack them into
// the arena. Keys that strictly ascend are packed directly; otherwise assign sorts them and keeps
// the last count of a repeated key.
void StoreDecoder::read_ngram_counts(NgramSet& set) {
  const uint8_t m = reader_.marker();
  const Kind kind = kind_of(m);
  if (kind == Kind::Bin) invalid_type("byte array", "a map");
  if (kind != Kind::Map) invalid_type(describe(m), "a map");
  reader_.enter();
  const uint64_t pairs = length_of(m);
  // The pairs are gathered first: a text read is valid only until the next read.
  batch_text_.clear();
  // clear keeps the capacity, so later sets mostly avoid allocating.
  batch_ends_.clear();
  batch_counts_.clear();
  for (uint64_t p = 0; p < pairs; ++p) {
    std::string_view text;
    // Short route for strings whose length sits in the marker; when it does not apply, read_text
    // handles every other form and its errors.
    if (reader_.take_fixstr(text)) {
      if (!is_valid_utf8_short(text))
        throw DecodeError{"string found to be invalid utf8: " + utf8_fault(text)};
    } else {
      text = read_text();
    }
    // Grams "ab" and "c" leave the text "abc" with ends 2 and 3; assign cuts them apart again from
    // neighbouring ends. An empty gram repeats the previous end.
    batch_text_.append(text);
    batch_ends_.push_back(batch_text_.size());
    uint8_t small = 0;
    // Exactly one count is pushed per text, since assign pairs counts and ends by index.
    batch_counts_.push_back(reader_.take_fixint(small)
                                ? small
                                : static_cast<uint32_t>(read_unsigned(UINT32_MAX, "u32")));
  }
  GramCounts counts;
  counts.assign(batch_text_, batch_ends_, batch_counts_, arena_);
  // The packed set no longer refers to the batch buffers, which the next set overwrites.
  set.map = std::move(counts);
  reader_.leave();
}

// Exactly two elements are needed in the array form: one gives "invalid length 1", and three are
// refused after the first two were read.
std::pair<uint64_t, uint64_t> StoreDecoder::read_lines_view() {
  constexpr std::string_view kExpected = "a tuple of size 2";
  const uint8_t m = reader_.marker();
  switch (kind_of(m)) {
    case Kind::Array: {
      reader_.enter();
      const uint64_t count = length_of(m);
      uint64_t values[2] = {0, 0};
      for (size_t i = 0; i < 2; ++i) {
        if (i == count) invalid_length(count, kExpected);
        values[i] = read_unsigned(UINT64_MAX, "usize");
      }
      if (count > 2) too_long(2);
      reader_.leave();
      return {values[0], values[1]};
    }
    case Kind::Bin: {
      std::string_view bytes = reader_.payload(length_of(m));
      // In a bin the first two bytes are the two numbers, so bytes 5 and 9 give {5, 9}. The whole
      // payload is consumed whatever its length.
      if (bytes.size() < 2) invalid_length(bytes.size(), kExpected);
      return {static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1])};
    }
    default: invalid_type(describe(m), kExpected);
  }
}

// A list: an array of elements, or a bin, which reads as an empty list only when empty (a
// non-empty bin's first byte is named as the value of the wrong type for an element).
template <class T, class ReadElement>
std::vector<T> StoreDecoder::read_list(std::string_view element_expected,
                                       ReadElement&& read_element) {
  const uint8_t m = reader_.marker();
  switch (kind_of(m)) {
    case Kind::Array: {
      reader_.enter();
      const uint64_t count = length_of(m);
      std::vector<T> list;
      list.reserve(reserve_count<T>(count));
      for (uint64_t i = 0; i < count; ++i) list.emplace_back(read_element());
      reader_.leave();
      return list;
    }
    case Kind::Bin: {
      std::string_view bytes = reader_.payload(length_of(m));
      if (!bytes.empty())
        invalid_type(Integer{false, static_cast<uint8_t>(bytes[0])}.text(), element_expected);
      return {};
    }
    default: invalid_type(describe(m), "a sequence");
  }
}

// Each text is copied into its own string, as the view from read_text does not last until the next
// element.
std::vector<std::string> StoreDecoder::read_text_list() {
  return read_list<std::string>("a string", [this] { return std::string(read_text()); });
}

std::vector<TextData> StoreDecoder::read_text_data_list() {
  return read_list<TextData>("struct TextData", [this] { return read_text_data(); });
}

// Takes a str or a bin, and demands valid UTF-8 of both. The two fail with different messages: a
// bad str names the offending byte, a bad bin is reported as an invalid value.
std::string_view StoreDecoder::read_text() {
  const uint8_t m = reader_.marker();
  switch (kind_of(m)) {
    case Kind::Str: {
      std::string_view text = reader_.payload(length_of(m));
      if (!is_valid_utf8_short(text))
        throw DecodeError{"string found to be invalid utf8: " + utf8_fault(text)};
      return text;
    }
    case Kind::Bin: {
      std::string_view bytes = reader_.payload(length_of(m));
      if (!is_valid_utf8(bytes)) invalid_value("byte array", "a string");
      return bytes;
    }
    default: invalid_type(describe(m), "a string");
  }
}

uint64_t StoreDecoder::read_unsigned(uint64_t max, std::string_view expected) {
  const uint8_t m = reader_.marker();
  if (kind_of(m) != Kind::Int) invalid_type(describe(m), expected);
  const Integer value = integer(m);
  // The sign has to be tested on its own: -1 is stored as 2^64 - 1, which would pass the
  // comparison when max is UINT64_MAX.
  if (value.negative || value.value > max) invalid_value(value.text(), expected);
  return value.value;
}

// Consumes one value of any kind, nested ones by recursion, so that the stream stands at the next
// marker. Texts are passed over without a UTF-8 check.
void StoreDecoder::skip_value() {
  const uint8_t m = reader_.marker();
  switch (kind_of(m)) {
    case Kind::Int: (void)integer(m); return;
    case Kind::Nil:
    case Kind::Bool: return;
    case Kind::Float: (void)reader_.number(m == 0xca ? 4 : 8); return;
    case Kind::Str:
    case Kind::Bin: (void)reader_.payload(length_of(m)); return;
    case Kind::Array: {
      reader_.enter();
      const uint64_t count = length_of(m);
      for (uint64_t i = 0; i < count; ++i) skip_value();
      reader_.leave();
      return;
    }
    case Kind::Map: {
      reader_.enter();
      const uint64_t pairs = length_of(m);
      // Each pair is two values, and a key may here be of any kind, even a container.
      for (uint64_t i = 0; i < pairs; ++i) {
        skip_value();
        skip_value();
      }
      reader_.leave();
      return;
    }
    case Kind::Ext: {
      reader_.enter();
      uint64_t length = 0;
      // The fixed forms imply their length; the others store it ahead of the type byte, so it has
      // to be read first. For 0xc7 with length 3, that is one length byte, one type byte and three
      // bytes of data.
      switch (m) {
        case 0xd4: length = 1; break;
        case 0xd5: length = 2; break;
        case 0xd6: length = 4; break;
        case 0xd7: length = 8; break;
        case 0xd8: length = 16; break;
        case 0xc7: length = reader_.number(1); break;
        case 0xc8: length = reader_.number(2); break;
        default: length = reader_.number(4); break;
      }
      (void)reader_.number(1);  // the extension type
      (void)reader_.payload(length);
      reader_.leave();
      return;
    }
  }
}

}  // namespace

namespace {

Expected<Store> load(std::span<const uint8_t> blob, bool release_input) {
  constexpr std::string_view kContext = "Could not initialize the license detector: ";
  // Asking subspan for an offset beyond the end is undefined, so a blob shorter than the tag
  // becomes an empty span and the source decides what that means.
  const std::span<const uint8_t> frames =
      blob.size() < kTagSize ? std::span<const uint8_t>() : blob.subspan(kTagSize);
  Expected<std::unique_ptr<ZstdSource>> source = ZstdSource::open(frames, release_input);
  if (!source.ok()) return Failure{std::string(kContext) + source.message()};
  // Decompression runs ahead on its own thread while the entries are decoded here.
  ReadAheadSource ahead(std::move(source.value()));
  // Names and gram sets in the store point into store.arena, so they must not be used after that
  // arena is gone.
  Store store;
  // Only DecodeError becomes a Failure; other exceptions, such as a failed allocation, pass
  // through to the caller.
  try {
    StoreDecoder decoder(ahead, store.arena);
    decoder.read_store(store);
  } catch (const DecodeError& error) {
    return Failure{std::string(kContext) + error.message};
  }
  // Runs once decoding is complete, when this load places nothing more in the arena.
  store.arena.release_unused();
  return store;
}

}  // namespace

Expected<Store> load_store(std::span<const uint8_t> blob) { return load(blob, false); }

// Only this entry point passes true for release_input; load_store passes false for bytes that its
// caller supplied.
Expected<Store> load_license_store() { return load(embedded_license_cache(), true); }

}  // namespace permatch
