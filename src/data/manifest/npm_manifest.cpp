/*
 * Pulls a package.json through a streaming JSON reader into a small record, then moves that into a
 * PackageManifest. The reader is shared by all the parsing functions and carries both the position
 * and the error: a function that returns false stops its callers at once, and parse_package_json
 * then fetches the error. The top-level value may be an object or an array holding the same five
 * fields in fixed order.
 */
#include <fmt/format.h>

#include <limits>
#include <unordered_set>

#include "data/manifest/manifest_scan.h"
#include "strictjson/reader.h"
#include "util/file_read.h"
#include "util/utf8.h"

namespace rg {
namespace {

// What is read into the record may nest 127 levels; skipped members are not limited.
constexpr size_t kMaxDepth = 127;

using strictjson::Reader;
using strictjson::Type;

// A text stays none when its member is absent or null. Dependencies keep only their names, as a
// set, because just their number is used.
struct PackageJson {
  std::optional<std::string> name, description, version, license;
  std::unordered_set<std::string> dependencies;
};

// Null is consumed and leaves `out` as it was. A value that is neither null nor a string is
// described first, so that the error can name what was found.
bool read_optional_text(Reader& r, std::optional<std::string>& out) {
  auto type = r.peek();
  if (!type) return false;
  if (*type == Type::Null) return r.read_null();
  if (*type == Type::String) {
    out = r.read_string();
    return out.has_value();
  }
  auto what = r.describe_value();
  if (what) r.fail_at_last(fmt::format("invalid type: {}, expected a string", *what));
  return false;
}

// Reads one value inside `dependencies` without keeping it, counting its nesting toward the
// limit: `depth` is the depth of the container holding it.
bool read_generic_value(Reader& r, size_t depth) {
  // The open containers are kept in a vector instead of in recursive calls, so nested input does
  // not deepen the call stack.
  size_t base = depth;
  std::string key;
  std::vector<bool> is_object;  // the containers opened here, innermost last
  while (true) {
    auto type = r.peek();
    if (!type) return false;
    if (*type == Type::Array || *type == Type::Object) {
      // The container about to open counts as well. With a base of 2, the 125th nested one makes 2
      // + 124 + 1 = 127 and passes; the 126th makes 128 and fails.
      if (base + is_object.size() + 1 > kMaxDepth) {
        r.fail_at_next("recursion limit exceeded");
        return false;
      }
      bool object = *type == Type::Object;
      if (!(object ? r.begin_object() : r.begin_array())) return false;
      is_object.push_back(object);
    } else if (!r.skip_value()) {
      return false;
    }
    // Step to the next value of the innermost open container, closing finished ones.
    while (!is_object.empty()) {
      // False means either the end of the container or an error, so failed() must be asked before
      // the container is popped. Member names land in `key` only to be overwritten.
      bool more = is_object.back() ? r.next_member(key) : r.next_element();
      if (r.failed()) return false;
      if (more) break;
      is_object.pop_back();
    }
    // Reached with nothing open, either after a plain value or once the outermost container has
    // closed: exactly one value has been consumed.
    if (is_object.empty()) return true;
  }
}

// `depth` is the level of the map itself. Unlike the texts, the map may not be null:
// `"dependencies": null` is an invalid type.
bool read_dependencies(Reader& r, std::unordered_set<std::string>& out, size_t depth) {
  auto type = r.peek();
  if (!type) return false;
  if (*type != Type::Object) {
    auto what = r.describe_value();
    if (what) r.fail_at_last(fmt::format("invalid type: {}, expected a map", *what));
    return false;
  }
  if (depth > kMaxDepth) {
    r.fail_at_next("recursion limit exceeded");
    return false;
  }
  if (!r.begin_object()) return false;
  std::string key;
  while (r.next_member(key)) {
    if (!read_generic_value(r, depth)) return false;
    out.insert(key);  // a repeated name keeps one entry
  }
  // The loop also ends when the reader fails, so its end alone does not prove that the map was
  // complete.
  return !r.failed();
}

bool read_object_form(Reader& r, PackageJson& record) {
  if (!r.begin_object()) return false;
  // Marks members by name, not by value, so a second `name` is refused even if the first was null.
  bool seen[5] = {};
  static constexpr std::string_view kNames[5] = {"name", "description", "version", "license",
                                                 "dependencies"};
  std::string key;
  while (r.next_member(key)) {
    int index = -1;
    for (int i = 0; i < 5; ++i)
      if (key == kNames[i]) index = i;
    if (index < 0) {
      if (!r.skip_value()) return false;
      continue;
    }
    if (seen[index]) {
      r.fail_at_last(fmt::format("duplicate field `{}`", key));
      return false;
    }
    seen[index] = true;
    bool ok = false;
    switch (index) {
      case 0: ok = read_optional_text(r, record.name); break;
      case 1: ok = read_optional_text(r, record.description); break;
      case 2: ok = read_optional_text(r, record.version); break;
      case 3: ok = read_optional_text(r, record.license); break;
      // The record's object is level 1, which puts the map at level 2.
      case 4: ok = read_dependencies(r, record.dependencies, 2); break;
    }
    if (!ok) return false;
  }
  return !r.failed();
}

bool read_array_form(Reader& r, PackageJson& record) {
  if (!r.begin_array()) return false;
  std::optional<std::string>* texts[4] = {&record.name, &record.description, &record.version,
                                          &record.license};
  size_t count = 0;
  while (r.next_element()) {
    // Elements are told apart by position alone: `["a", null, "1.0.0", "MIT", {"x": "1"}]` sets
    // name, version, licence and one dependency. A sixth element fails before it is read.
    if (count < 4) {
      if (!read_optional_text(r, *texts[count])) return false;
    } else if (count == 4) {
      if (!read_dependencies(r, record.dependencies, 2)) return false;
    } else {
      r.fail_at_next("invalid length 6, expected struct PackageJson with 5 elements");
      return false;
    }
    ++count;
  }
  if (r.failed()) return false;
  // Four elements are enough, and a missing fifth leaves the dependencies empty; three or fewer
  // are an error.
  if (count < 4) {
    r.fail_at_last(
        fmt::format("invalid length {}, expected struct PackageJson with 5 elements", count));
    return false;
  }
  return true;
}

std::optional<strictjson::Error> parse_package_json(std::string_view text, PackageJson& record) {
  // Repeats are checked here for the members the record reads, not for skipped ones.
  Reader r(text, std::numeric_limits<size_t>::max(), Reader::Duplicates::Allow);
  auto type = r.peek();
  bool ok = false;
  // An empty `type` equals neither constant, so a failed peek falls through all branches with `ok`
  // still false and its error is returned at the end.
  if (type == Type::Object) {
    ok = read_object_form(r, record);
  } else if (type == Type::Array) {
    ok = read_array_form(r, record);
  } else if (type) {
    auto what = r.describe_value();
    if (what) r.fail_at_last(fmt::format("invalid type: {}, expected struct PackageJson", *what));
  }
  // A good record is not yet a good document: the reader's closing check must succeed too.
  if (ok) ok = r.finish();
  if (ok) return std::nullopt;
  return r.error();
}

}  // namespace

Result<PackageManifest> read_npm_manifest(const std::filesystem::path& path) {
  std::string read_context = fmt::format("Failed to read package.json at '{}'", path.string());
  RG_TRY(std::string text, read_regular_file(path).context(read_context));
  if (!is_valid_utf8(text))
    return Error("stream did not contain valid UTF-8").context(std::move(read_context));
  PackageJson record;
  if (auto error = parse_package_json(text, record))
    return Error(error->to_string())
        .context(fmt::format("Failed to parse package.json at '{}'", path.string()));
  PackageManifest manifest;
  manifest.name = std::move(record.name);
  manifest.description = std::move(record.description);
  manifest.version = std::move(record.version);
  manifest.license = std::move(record.license);
  manifest.number_of_dependencies = record.dependencies.size();
  manifest.manifest_type = PackageManager::Npm;
  return manifest;
}

}  // namespace rg
