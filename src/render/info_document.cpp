/*
 * Turns an Info into a JSON or YAML text by way of one intermediate tree. The field_node overloads
 * build the subtree of each field and document_node joins them under the title, after which
 * write_json streams the tree into a JsonWriter or to_yaml converts it for emit_yaml. Keys, member
 * order and the treatment of absent values are thus set in one place, and a change there reaches
 * both formats. The two walkers must handle the same node kinds.
 */
#include "render/info_document.h"

#include <optional>
#include <type_traits>

#include "render/fields/time_text.h"
#include "render/json_writer.h"
#include "render/yaml_emitter.h"

namespace rg {

namespace {

// Indexed by the variant's index(), so the names must stand in the order of the alternatives of
// InfoFieldData. The assertion below compares only the number of entries; two swapped names would
// still compile and label the fields wrongly.
constexpr const char* kVariantNames[] = {
    "ProjectInfo",    "DescriptionInfo", "HeadInfo",         "PendingInfo",      "VersionInfo",
    "UnreleasedInfo", "CreatedInfo",     "LanguagesInfo",    "DependenciesInfo", "AuthorsInfo",
    "LastChangeInfo", "ActivityInfo",    "ContributorsInfo", "UrlInfo",          "CommitsInfo",
    "ChurnInfo",      "LocInfo",         "SizeInfo",         "LicenseInfo"};
static_assert(std::size(kVariantNames) == std::variant_size_v<InfoFieldData>);

// One field tree for both documents: members in the documents' order, with value kinds.
// Built once per field; JSON and YAML walk it the same way.
struct Node {
  // The kind decides which one of the data members below is read; the others keep their defaults.
  // A new kind needs a case in both write_json and to_yaml.
  enum class Kind { Text, OptText, Count, Bool, Time, Percent, Object, Array };
  explicit Node(Kind k) : kind(k) {}
  Kind kind;
  std::string text;
  // None is written as null in both formats, so the key stays in the document.
  std::optional<std::string> opt_text;
  uint64_t count = 0;
  bool flag = false;
  int64_t seconds = 0;
  double percent = 0;
  // A vector of pairs and not a map, because the members are written in the order they were added.
  // Nothing checks for a repeated key.
  std::vector<std::pair<std::string, Node>> members;
  std::vector<Node> elements;

  static Node str(std::string_view s) {
    Node n(Kind::Text);
    n.text = s;
    return n;
  }
  static Node opt(const std::optional<std::string>& s) {
    Node n(Kind::OptText);
    n.opt_text = s;
    return n;
  }
  static Node num(uint64_t v) {
    Node n(Kind::Count);
    n.count = v;
    return n;
  }
  static Node boolean(bool v) {
    Node n(Kind::Bool);
    n.flag = v;
    return n;
  }
  static Node time(const Time& t) {
    Node n(Kind::Time);
    n.seconds = t.seconds;
    return n;
  }
  static Node pct(double v) {
    Node n(Kind::Percent);
    n.percent = v;
    return n;
  }
  static Node object() { return Node(Kind::Object); }
  static Node array() { return Node(Kind::Array); }
  // Returns the stored node so that the caller can fill it in place. The next add on the same
  // parent may reallocate the vector, so finish with the reference before then.
  Node& add(std::string_view key, Node value) {
    members.emplace_back(std::string(key), std::move(value));
    return members.back().second;
  }
  // The same holds for this reference: it lasts only until the next push on this array.
  Node& push(Node value) {
    elements.push_back(std::move(value));
    return elements.back();
  }
};

Node field_node(const ProjectInfo& f) {
  Node n = Node::object();
  n.add("repoName", Node::str(f.repo_name));
  n.add("numberOfBranches", Node::num(f.number_of_branches));
  n.add("numberOfTags", Node::num(f.number_of_tags));
  return n;
}
Node field_node(const DescriptionInfo& f) {
  Node n = Node::object();
  n.add("description", Node::opt(f.description));
  return n;
}
// Built from the inside out, each part moved into its parent once it is complete. A head without
// refs still gets an empty "refs" array.
Node field_node(const HeadInfo& f) {
  Node refs = Node::array();
  for (const std::string& r : f.head_refs.refs) refs.push(Node::str(r));
  Node head = Node::object();
  head.add("shortCommitId", Node::str(f.head_refs.short_commit_id));
  head.add("refs", std::move(refs));
  Node n = Node::object();
  n.add("headRefs", std::move(head));
  return n;
}
Node field_node(const PendingInfo& f) {
  Node n = Node::object();
  n.add("added", Node::num(f.added));
  n.add("deleted", Node::num(f.deleted));
  n.add("modified", Node::num(f.modified));
  return n;
}
Node field_node(const VersionInfo& f) {
  Node n = Node::object();
  n.add("version", Node::str(f.version));
  return n;
}
Node field_node(const UnreleasedInfo& f) {
  Node n = Node::object();
  n.add("tag", Node::str(f.tag));
  n.add("commitsSinceTag", Node::num(f.commits_since_tag));
  return n;
}
// The node keeps the raw seconds; whether they become ISO text or a number is decided when the
// tree is written.
Node field_node(const CreatedInfo& f) {
  Node n = Node::object();
  n.add("creationDate", Node::time(f.creation_date));
  return n;
}
// Lists just the stored languages with unrounded shares. The "Other" remainder belongs to the
// drawn legend and is not added here.
Node field_node(const LanguagesInfo& f) {
  Node list = Node::array();
  for (const LanguageWithPercentage& l : f.languages_with_percentage) {
    Node& item = list.push(Node::object());
    item.add("language", Node::str(output_name(l.language)));
    item.add("percentage", Node::pct(l.percentage));
  }
  Node n = Node::object();
  n.add("languagesWithPercentage", std::move(list));
  return n;
}
// Zero dependencies or a missing manifest type hide the text field, but here they are written as 0
// and null.
Node field_node(const DependenciesInfo& f) {
  Node n = Node::object();
  n.add("numberOfDependencies", Node::num(f.number_of_dependencies));
  n.add("manifestType", Node::opt(f.manifest_type));
  return n;
}
Node field_node(const AuthorsInfo& f) {
  Node list = Node::array();
  for (const Author& a : f.authors) {
    Node& item = list.push(Node::object());
    item.add("name", Node::str(a.name));
    item.add("email", Node::opt(a.email));
    item.add("nbrOfCommits", Node::num(a.nbr_of_commits));
    item.add("contribution", Node::num(a.contribution));
  }
  Node n = Node::object();
  n.add("authors", std::move(list));
  return n;
}
Node field_node(const LastChangeInfo& f) {
  Node n = Node::object();
  n.add("lastChange", Node::time(f.last_change));
  return n;
}
Node field_node(const ActivityInfo& f) {
  Node list = Node::array();
  for (uint64_t c : f.commits_by_month) list.push(Node::num(c));
  Node n = Node::object();
  n.add("commitsByMonth", std::move(list));
  return n;
}
// The number of authors to display is left out, as it only decides whether the text field shows.
Node field_node(const ContributorsInfo& f) {
  Node n = Node::object();
  n.add("totalNumberOfAuthors", Node::num(f.total_number_of_authors));
  return n;
}
Node field_node(const UrlInfo& f) {
  Node n = Node::object();
  n.add("repoUrl", Node::str(f.repo_url));
  return n;
}
Node field_node(const CommitsInfo& f) {
  Node n = Node::object();
  n.add("numberOfCommits", Node::num(f.number_of_commits));
  n.add("isShallow", Node::boolean(f.is_shallow));
  return n;
}
// The outer keys are in snake case while the keys inside each item are in camel case. They are
// output names, so changing one changes both documents.
Node field_node(const ChurnInfo& f) {
  Node list = Node::array();
  for (const FileChurn& c : f.file_churns) {
    Node& item = list.push(Node::object());
    item.add("filePath", Node::str(c.file_path));
    item.add("nbrOfCommits", Node::num(c.nbr_of_commits));
  }
  Node n = Node::object();
  n.add("file_churns", std::move(list));
  n.add("churn_pool_size", Node::num(f.churn_pool_size));
  return n;
}
Node field_node(const LocInfo& f) {
  Node n = Node::object();
  n.add("linesOfCode", Node::num(f.lines_of_code));
  return n;
}
// The size is the plain byte count, not the rounded text: 1152 stays 1152.
Node field_node(const SizeInfo& f) {
  Node n = Node::object();
  n.add("repoSize", Node::num(f.repo_size));
  n.add("fileCount", Node::num(f.file_count));
  return n;
}
Node field_node(const LicenseInfo& f) {
  Node n = Node::object();
  n.add("license", Node::str(f.license));
  return n;
}

// The whole document: "title" then "infoFields", each field a one-member object.
Node document_node(const Info& info) {
  Node doc = Node::object();
  if (info.title) {
    // This reference is used up before "infoFields" is added to doc, since that add may move the
    // title node.
    Node& title = doc.add("title", Node::object());
    title.add("gitUsername", Node::str(info.title->git_username));
    title.add("gitVersion", Node::str(info.title->git_version));
  } else {
    // Without a title the key is still written, with null as its value.
    doc.add("title", Node::opt(std::nullopt));
  }
  // This is the last member added to doc, so the reference holds through the whole loop.
  Node& fields = doc.add("infoFields", Node::array());
  for (const InfoFieldData& field : info.info_fields) {
    Node& element = fields.push(Node::object());
    // The index picks the name and the visit picks the overload by type. An alternative without a
    // matching field_node overload does not compile.
    element.add(kVariantNames[field.index()],
                std::visit([](const auto& f) { return field_node(f); }, field));
  }
  return doc;
}

void write_json(const Node& n, JsonWriter& w) {
  switch (n.kind) {
    case Node::Kind::Text: w.string(n.text); return;
    case Node::Kind::OptText:
      if (n.opt_text)
        w.string(*n.opt_text);
      else
        w.null();
      return;
    case Node::Kind::Count: w.count(n.count); return;
    case Node::Kind::Bool: w.boolean(n.flag); return;
    case Node::Kind::Time:
      // A time outside the years 0 to 9999 has no ISO text and is written as its integer seconds,
      // so a reader of the document can meet either type.
      if (auto iso = format_iso8601_utc(n.seconds))
        w.string(*iso);
      else
        w.integer(n.seconds);
      return;
    case Node::Kind::Percent: w.number(n.percent); return;
    case Node::Kind::Object:
      w.begin_object();
      for (const auto& [key, value] : n.members) {
        // The key goes out just before its value, and the recursion writes a nested value
        // completely before the next key.
        w.key(key);
        write_json(value, w);
      }
      w.end_object();
      return;
    case Node::Kind::Array:
      w.begin_array();
      for (const Node& e : n.elements) write_json(e, w);
      w.end_array();
      return;
  }
}

// Mirrors write_json case by case, including the integer for times without ISO text, but returns a
// finished value tree because emit_yaml takes a whole document.
YamlValue to_yaml(const Node& n) {
  switch (n.kind) {
    case Node::Kind::Text: return YamlValue::text(n.text);
    case Node::Kind::OptText: return n.opt_text ? YamlValue::text(*n.opt_text) : YamlValue::null();
    case Node::Kind::Count: return YamlValue::count(n.count);
    case Node::Kind::Bool: return YamlValue::boolean(n.flag);
    case Node::Kind::Time:
      if (auto iso = format_iso8601_utc(n.seconds)) return YamlValue::text(*iso);
      return YamlValue::integer(n.seconds);
    case Node::Kind::Percent: return YamlValue::number(n.percent);
    case Node::Kind::Object: {
      YamlValue map = YamlValue::mapping();
      for (const auto& [key, value] : n.members) map.add(key, to_yaml(value));
      return map;
    }
    case Node::Kind::Array: {
      YamlValue seq = YamlValue::sequence();
      for (const Node& e : n.elements) seq.push(to_yaml(e));
      return seq;
    }
  }
  // Every kind returns inside the switch; this line gives the function a value on the path after
  // it.
  return YamlValue::null();
}

}  // namespace

std::string json_document(const Info& info) {
  JsonWriter w;
  write_json(document_node(info), w);
  return w.text();
}

// Unlike the JSON text, this one comes as a Result, and the outcome of emit_yaml is handed on
// unchanged.
Result<std::string> yaml_document(const Info& info) {
  return emit_yaml(to_yaml(document_node(info)));
}

// The text is built in full and passed on in a single write, whose status is the result.
Status write_json_document(const Info& info, Writer& out) { return out.write(json_document(info)); }

Status write_yaml_document(const Info& info, Writer& out) {
  // The text has to exist before anything is written, so output starts only after the YAML is
  // complete.
  RG_TRY(std::string text, yaml_document(info));
  return out.write(text);
}

}  // namespace rg
