/*
 * Turns the "project" entry of a pyproject.toml into a PackageManifest: name, version,
 * description, license and the number of dependencies. The text is read, checked as UTF-8 and
 * parsed, then read_project picks the fields out of the "project" node into a PyProjectTable, from
 * which the manifest is filled. The first step that fails ends the work with an error value, so a
 * single known field of the wrong type yields no manifest at all. Absent keys leave their defaults
 * in place, and unknown keys are ignored.
 */
#include <fmt/format.h>

#include "data/manifest/manifest_scan.h"
#include "data/manifest/toml_document.h"
#include "util/file_read.h"
#include "util/utf8.h"

namespace rg {
namespace {

Error invalid_type(const toml::node& node, std::string_view expected) {
  return Error(fmt::format("invalid type: {}, expected {}", toml_type_name(node), expected));
}

bool is_date_or_time(const toml::node& node) {
  return node.is_date() || node.is_time() || node.is_date_time();
}

// Success always holds a value, so an unset name, version or description in the record means that
// the key was absent; a wrong type is an error instead.
Result<std::optional<std::string>> read_string(const toml::node& node) {
  if (const auto* s = node.as_string()) return std::optional<std::string>(s->get());
  return invalid_type(node, "a string");
}

// A licence is a plain string or a table whose "text" gives the text; its shape decides.
Result<std::optional<std::string>> read_pyproject_license(const toml::node& node) {
  if (const auto* s = node.as_string()) return std::optional<std::string>(s->get());
  // A date-time stands for a table with one key, which is never "text".
  if (is_date_or_time(node)) return std::optional<std::string>();
  if (const auto* table = node.as_table()) {
    const toml::node* text = table->get("text");
    // A table without "text", such as { file = "LICENSE" }, is accepted and leaves the licence
    // unset, while a "text" that is not a string falls through to the error below.
    if (text == nullptr) return std::optional<std::string>();
    if (const auto* s = text->as_string()) return std::optional<std::string>(s->get());
  }
  return Error("data did not match any variant of untagged enum PyProjectLicense");
}

Result<uint64_t> read_dependencies(const toml::node& node) {
  const auto* array = node.as_array();
  if (array == nullptr) return invalid_type(node, "a sequence");
  // Every element must be a string, but its content is not looked at: ["a>=1", "a>=1"] counts as
  // 2.
  for (const toml::node& element : *array)
    if (!element.is_string()) return invalid_type(element, "a string");
  return static_cast<uint64_t>(array->size());
}

struct PyProjectTable {
  std::optional<std::string> name, version, description, license;
  uint64_t dependencies = 0;
};

Result<PyProjectTable> read_project(const toml::node& node) {
  PyProjectTable record;
  if (is_date_or_time(node)) return record;  // read as a table holding none of the keys
  if (const auto* table = node.as_table()) {
    for (auto&& [key, value] : *table) {
      std::string_view k = key.str();
      if (k == "name") {
        RG_TRY(record.name, read_string(value));
      } else if (k == "version") {
        RG_TRY(record.version, read_string(value));
      } else if (k == "description") {
        RG_TRY(record.description, read_string(value));
      } else if (k == "license") {
        RG_TRY(record.license, read_pyproject_license(value));
      } else if (k == "dependencies") {
        RG_TRY(record.dependencies, read_dependencies(value));
      }
    }
    return record;
  }
  if (const auto* array = node.as_array()) {
    // The array form is positional: name, version, description, license, then optional
    // dependencies. Four elements leave the count at 0, elements past the fifth are ignored, and
    // three give "invalid length 3".
    if (array->size() < 4)
      return Error(fmt::format("invalid length {}, expected struct PyProjectTable with 5 elements",
                               array->size()));
    RG_TRY(record.name, read_string(*array->get(0)));
    RG_TRY(record.version, read_string(*array->get(1)));
    RG_TRY(record.description, read_string(*array->get(2)));
    RG_TRY(record.license, read_pyproject_license(*array->get(3)));
    if (array->size() >= 5) {
      RG_TRY(record.dependencies, read_dependencies(*array->get(4)));
    }
    return record;
  }
  return invalid_type(node, "struct PyProjectTable");
}

}  // namespace

Result<PackageManifest> read_pyproject_manifest(const std::filesystem::path& path) {
  std::string read_context = fmt::format("Failed to read pyproject.toml at '{}'", path.string());
  RG_TRY(std::string text, read_regular_file(path).context(read_context));
  // Comes before parsing, so bad bytes are reported as a failed read and not as a TOML syntax
  // error.
  if (!is_valid_utf8(text))
    return Error("stream did not contain valid UTF-8").context(std::move(read_context));

  std::string parse_context = fmt::format("Failed to parse pyproject.toml at '{}'", path.string());
  RG_TRY(toml::table document, parse_toml(text).context(parse_context));
  const toml::node* project = document.get("project");
  if (project == nullptr) return Error("pyproject.toml has no [project] table");
  RG_TRY(PyProjectTable record, read_project(*project).context(parse_context));

  PackageManifest manifest;
  manifest.name = std::move(record.name);
  manifest.version = std::move(record.version);
  manifest.description = std::move(record.description);
  manifest.license = std::move(record.license);
  manifest.number_of_dependencies = record.dependencies;
  manifest.manifest_type = PackageManager::PyProject;
  return manifest;
}

}  // namespace rg
