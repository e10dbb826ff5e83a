// The strict JSON reader on any bytes: a generic walk over every value, the skip path, and the
// reader's own promises (errors carry an offset inside the text and the line and column of that
// offset; a success consumes the whole text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "strictjson/reader.h"

namespace {

constexpr size_t kDepth = 64;

void check(bool condition) {
  if (!condition) std::abort();
}

// Walks one value with an explicit stack of open containers, as the typed readers do.
bool walk(strictjson::Reader& r) {
  // true: an object is open at that level; false: an array.
  std::string open;
  for (;;) {
    if (!open.empty()) {
      std::string key;
      bool more = open.back() == 'o' ? r.next_member(key) : r.next_element();
      if (r.failed()) return false;
      if (!more) {
        open.pop_back();
        if (open.empty()) return true;
        continue;
      }
    }
    auto type = r.peek();
    if (!type) return false;
    switch (*type) {
      case strictjson::Type::Null:
        if (!r.read_null()) return false;
        break;
      case strictjson::Type::Boolean:
        if (!r.read_bool()) return false;
        break;
      case strictjson::Type::Number: {
        auto n = r.read_number();
        if (!n) return false;
        (void)strictjson::describe(*n);
        break;
      }
      case strictjson::Type::String: {
        auto s = r.read_string();
        if (!s) return false;
        (void)strictjson::describe_string(*s);
        break;
      }
      case strictjson::Type::Array:
        if (!r.begin_array()) return false;
        open.push_back('a');
        continue;
      case strictjson::Type::Object:
        if (!r.begin_object()) return false;
        open.push_back('o');
        continue;
    }
    if (open.empty()) return true;
  }
}

void check_error(const strictjson::Reader& r, std::string_view text) {
  const strictjson::Error& e = r.error();
  check(!e.message.empty());
  check(e.offset <= text.size());
  const strictjson::Position p = strictjson::position_of(text, e.offset);
  check(p.line == e.position.line && p.column == e.position.column);
  (void)e.to_string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the duplicate-key mode and the path: walk, skip or describe.
  const uint8_t mode = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto duplicates =
      (mode & 1) ? strictjson::Reader::Duplicates::Allow : strictjson::Reader::Duplicates::Reject;

  strictjson::Reader r(text, kDepth, duplicates);
  bool ok = false;
  switch ((mode >> 1) % 3) {
    case 0: ok = walk(r); break;
    case 1: ok = r.skip_value(); break;
    default: ok = r.describe_value().has_value(); break;
  }
  // describe_value leaves a container open, so only the other paths can end the text.
  if (ok && (mode >> 1) % 3 != 2) ok = r.finish();
  if (ok) {
    check(!r.failed());
    check(r.offset() <= text.size());
  } else {
    check(r.failed());
    check_error(r, text);
    // Errors are sticky: nothing later succeeds or moves the reader.
    const size_t at = r.offset();
    check(!r.peek() && !r.skip_value() && r.offset() == at);
  }

  // A walk and a skip agree on whether the text is one well-formed value.
  if ((mode >> 1) % 3 == 0) {
    strictjson::Reader s(text, kDepth, duplicates);
    bool skipped = s.skip_value() && s.finish();
    // skip_value does not look at keys, so a duplicate key fails only the walk.
    if (ok) check(skipped);
    if (skipped && !ok) check(r.error().message.rfind("duplicate field", 0) == 0);
  }
  return 0;
}
