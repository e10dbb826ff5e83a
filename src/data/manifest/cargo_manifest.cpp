/*
 * Turns a Cargo.toml into a PackageManifest, filling in what the package inherits from its
 * workspace root. load_package parses the file, searches for a root only if something is
 * inherited, and then requires each inherited value and dependency to exist there before it hands
 * back a package. Errors pass upward as Result values, and read_cargo_manifest puts the manifest's
 * path in front of those from loading. The parsed tables must stay alive while the helpers work,
 * because these pass around pointers into them.
 */
#include <fmt/format.h>

#include <vector>

#include "data/manifest/manifest_scan.h"
#include "data/manifest/semver.h"
#include "data/manifest/toml_document.h"
#include "util/file_read.h"
#include "util/utf8.h"

namespace rg {
namespace {

namespace fs = std::filesystem;

// Reads and parses one Cargo.toml. Only regular files are opened, wherever a workspace key
// points; nothing but files named Cargo.toml is ever read.
Result<toml::table> load_cargo_toml(const fs::path& path) {
  RG_TRY(std::string text,
         read_regular_file(path).context(fmt::format("failed to read `{}`", path.string())));
  if (!is_valid_utf8(text)) return Error(fmt::format("`{}` is not valid UTF-8", path.string()));
  return parse_toml(text);
}

// `key = { workspace = true }` or `key.workspace = true`: the value comes from the root.
Result<bool> is_inherited(const toml::node& node) {
  // A plain value such as `version = "1.0"` is no table and so the package's own; a table without
  // the flag is too.
  const auto* table = node.as_table();
  if (table == nullptr) return false;
  const toml::node* flag = table->get("workspace");
  if (flag == nullptr) return false;
  const auto* b = flag->as_boolean();
  if (b == nullptr) return Error("`workspace` must be a boolean");
  // An explicit false is an error, not another way to say that the value is the package's own.
  if (!b->get()) return Error("`workspace` cannot be false");
  return true;
}

// Gathers the three kinds of dependency table, first at the top level and then under each entry of
// `target`. Missing names and values that are not tables are skipped without an error. The
// pointers lead into `doc`, which must outlive the result unchanged.
std::vector<const toml::table*> dependency_tables(const toml::table& doc) {
  std::vector<const toml::table*> tables;
  for (const char* name : {"dependencies", "dev-dependencies", "build-dependencies"})
    if (const auto* t = doc[name].as_table()) tables.push_back(t);
  if (const auto* targets = doc["target"].as_table()) {
    for (auto&& [cfg, target] : *targets) {
      (void)cfg;
      if (const auto* t = target.as_table())
        for (const char* name : {"dependencies", "dev-dependencies", "build-dependencies"})
          if (const auto* d = (*t)[name].as_table()) tables.push_back(d);
    }
  }
  return tables;
}

// `package.metadata` is free-form data for other tools and is never inherited, so a key named
// workspace directly under it is just data.
bool may_inherit(std::string_view package_key) { return package_key != "metadata"; }

// Whether the manifest takes anything from a workspace root.
Result<bool> needs_root(const toml::table& doc, const toml::table& package) {
  // The first inherited value settles the answer, while a malformed `workspace` flag met before it
  // ends the load. A `package.workspace` string is not a table, so by itself it does not cause a
  // root search.
  for (auto&& [key, value] : package) {
    if (!may_inherit(key.str())) continue;
    RG_TRY(bool inherited, is_inherited(value));
    if (inherited) return true;
  }
  for (const toml::table* deps : dependency_tables(doc)) {
    for (auto&& [name, value] : *deps) {
      RG_TRY(bool inherited, is_inherited(value));
      if (inherited) return true;
    }
  }
  return false;
}

// Tries the manifest itself, then the path in `package.workspace`, then the ancestors. A path
// given explicitly is binding: if it cannot be loaded or declares no workspace, that is an error
// and the ancestors are not searched.
Result<toml::table> find_root(const fs::path& manifest_path, const toml::table& doc,
                              const toml::table& package) {
  if (doc["workspace"].is_table()) return doc;
  fs::path dir = manifest_path.parent_path();
  if (const toml::node* ws = package.get("workspace")) {
    const auto* s = ws->as_string();
    if (s == nullptr) return Error("`package.workspace` must be a string");
    // The path is relative to the manifest's folder: for /w/a/Cargo.toml, `workspace = ".."` gives
    // /w/a/../Cargo.toml, normalized to /w/Cargo.toml.
    fs::path root_path = (dir / s->get() / "Cargo.toml").lexically_normal();
    RG_TRY(toml::table root, load_cargo_toml(root_path));
    if (!root["workspace"].is_table())
      return Error(fmt::format("`{}` is not a workspace root", root_path.string()));
    return root;
  }
  // The nearest ancestor that reads, parses and declares a workspace; others are passed over.
  for (fs::path p = dir.parent_path();; p = p.parent_path()) {
    // The climb starts one folder above the manifest's own, since the manifest was already ruled
    // out as root: /w/a/Cargo.toml looks at /w/Cargo.toml first, then at /Cargo.toml.
    fs::path candidate = p / "Cargo.toml";
    if (names_regular_file(candidate)) {
      if (auto root = load_cargo_toml(candidate); root.ok() && (*root)["workspace"].is_table())
        return std::move(root).value();
    }
    // The filesystem root is its own parent, so this ends the loop, after the root's own candidate
    // has been tried.
    if (p == p.parent_path()) break;
  }
  return Error("failed to find a workspace root");
}

// A package value: its own, the root's when inherited, or none.
Result<const toml::node*> package_value(const toml::table& package, const toml::table* root,
                                        std::string_view key) {
  const toml::node* node = package.get(key);
  if (node == nullptr) return node;
  RG_TRY(bool inherited, is_inherited(*node));
  if (!inherited) return node;
  // Indexing through a missing key yields an empty view instead of failing, so an absent
  // `workspace`, `package` or key all end as null and share the error below.
  const toml::node* from_root = root ? (*root)["workspace"]["package"][key].node() : nullptr;
  if (from_root == nullptr)
    return Error(
        fmt::format("error inheriting `{0}` from workspace root manifest's "
                    "`workspace.package.{0}`",
                    key));
  return from_root;
}

// An absent value is a success holding none; only a present value of another type is an error.
Result<std::optional<std::string>> optional_string(const toml::node* node, std::string_view key) {
  if (node == nullptr) return std::optional<std::string>();
  const auto* s = node->as_string();
  if (s == nullptr)
    return Error(fmt::format("invalid type: {}, expected a string for key `package.{}`",
                             toml_type_name(*node), key));
  return std::optional<std::string>(s->get());
}

// Covers dev, build and target dependencies too, although the summary does not count them. Only
// the presence of the name in the root's table is checked, not what the entry holds.
Status check_inherited_dependencies(const toml::table& doc, const toml::table* root) {
  for (const toml::table* deps : dependency_tables(doc)) {
    for (auto&& [name, value] : *deps) {
      RG_TRY(bool inherited, is_inherited(value));
      if (!inherited) continue;
      if (root == nullptr || (*root)["workspace"]["dependencies"][name.str()].node() == nullptr)
        return Error(
            fmt::format("`dependency.{}` was not found in `workspace.dependencies`", name.str()));
    }
  }
  return Ok{};
}

// Holds copies of the texts, so it outlives the parsed tables that load_package drops on return.
struct CargoPackage {
  std::string name;
  std::optional<std::string> description, license;
  std::string version;
  uint64_t dependencies = 0;
};

// Loads and completes the manifest; none when it declares only a workspace.
Result<std::optional<CargoPackage>> load_package(const fs::path& path) {
  RG_TRY(toml::table doc, load_cargo_toml(path));
  const toml::node* package_node = doc.get("package");
  if (package_node == nullptr) {
    if (doc["workspace"].is_table()) return std::optional<CargoPackage>();
    return Error("manifest is missing either a `[package]` or a `[workspace]`");
  }
  const toml::table* package = package_node->as_table();
  if (package == nullptr) return Error("invalid type: `package` must be a table");

  // Declared outside the branch because root_ptr and the nodes resolved through it point into this
  // table until the function ends.
  std::optional<toml::table> root;
  RG_TRY(bool root_needed, needs_root(doc, *package));
  if (root_needed) {
    RG_TRY(root, find_root(path, doc, *package));
  }
  const toml::table* root_ptr = root ? &*root : nullptr;

  CargoPackage out;
  // The name is read straight from the package, without package_value: `name.workspace = true` is
  // a table, not a string, and fails below even when a root exists.
  const toml::node* name = package->get("name");
  if (name == nullptr) return Error("missing field `name`");
  const auto* name_text = name->as_string();
  if (name_text == nullptr) return Error("invalid type: `package.name` must be a string");
  out.name = name_text->get();

  // Every inherited package value must resolve, also those the summary does not show.
  for (auto&& [key, value] : *package) {
    (void)value;
    if (!may_inherit(key.str())) continue;
    RG_TRY(const toml::node* resolved, package_value(*package, root_ptr, key.str()));
    (void)resolved;
  }
  // By now the loop has resolved each key that may inherit, so these repeated lookups find what it
  // found; an absent key comes back as null.
  RG_TRY(const toml::node* version, package_value(*package, root_ptr, "version"));
  RG_TRY(std::optional<std::string> version_text, optional_string(version, "version"));
  if (version_text) {
    RG_TRY_STATUS(check_semver(*version_text));
    out.version = *version_text;  // a strict SemVer text reads back exactly as written
  } else {
    // A package without a version is accepted and gets this one, which needs no check.
    out.version = "0.0.0";
  }
  RG_TRY(const toml::node* description, package_value(*package, root_ptr, "description"));
  RG_TRY(out.description, optional_string(description, "description"));
  RG_TRY(const toml::node* license, package_value(*package, root_ptr, "license"));
  RG_TRY(out.license, optional_string(license, "license"));
  RG_TRY_STATUS(check_inherited_dependencies(doc, root_ptr));

  // Counts the entries of the top-level table only: three under `dependencies` and two under
  // `dev-dependencies` give 3. Without the table the count stays 0.
  if (const toml::node* deps = doc.get("dependencies")) {
    const auto* table = deps->as_table();
    if (table == nullptr) return Error("invalid type: `dependencies` must be a table");
    out.dependencies = table->size();
  }
  return std::optional<CargoPackage>(std::move(out));
}

}  // namespace

Result<PackageManifest> read_cargo_manifest(const std::filesystem::path& path) {
  // find_root climbs by parent folders, and a bare "Cargo.toml" has none to climb to, so the path
  // is made absolute first. The error text keeps the path as the caller gave it.
  fs::path absolute = fs::absolute(path).lexically_normal();
  RG_TRY(std::optional<CargoPackage> package,
         load_package(absolute).context(
             fmt::format("Failed to parse Cargo.toml at '{}'", path.string())));
  if (!package) return Error("Not a package (only a workspace)");
  PackageManifest manifest;
  manifest.name = std::move(package->name);
  manifest.description = std::move(package->description);
  manifest.version = std::move(package->version);
  manifest.license = std::move(package->license);
  manifest.number_of_dependencies = package->dependencies;
  manifest.manifest_type = PackageManager::Cargo;
  return manifest;
}

}  // namespace rg
