/*
 * Reads licence sources and builds the corpus entries from them in steps that change one vector in
 * place. Grouping creates the entries, derived notices then add headers and may split an
 * identifier off into a new entry, and alternates come last because they are scored against the
 * originals and headers present by then. The later steps find entries through the identifiers in
 * the sources, so they expect the same source list that was grouped. A step that meets unusable
 * input gives a Failure naming the identifier or file.
 */
#include "build_corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "permatch/store.h"

namespace permatch::build {
namespace {

// Identical bigram sets give identical keys: the grams sorted, each with its count.
std::string canonical_grams(const NgramSet& set) {
  // The views are read after for_each has returned, so they have to outlive the callback; the set
  // is not changed meanwhile.
  std::vector<std::pair<std::string_view, uint32_t>> grams;
  set.map.for_each([&](std::string_view gram, uint32_t count) { grams.emplace_back(gram, count); });
  std::sort(grams.begin(), grams.end());
  std::string key;
  for (const auto& [gram, count] : grams) {
    key += gram;
    // The NULs keep a gram from running into its count: without them "a1" counted 2 and "a"
    // counted 12 would both give "a12".
    key += '\0';
    key += std::to_string(count);
    key += '\0';
  }
  return key;
}

}  // namespace

Expected<std::vector<CorpusEntry>> group_licenses(const std::vector<LicenseSource>& sources) {
  struct Group {
    std::vector<const LicenseSource*> members;
    std::optional<TextData> original;
  };
  // Ordered by gram key, so the entries come out in that order and not by identifier; encode_store
  // sorts them by key later.
  std::map<std::string, Group> groups;
  for (const LicenseSource& source : sources) {
    if (source.deprecated || source.exception) continue;
    std::optional<TextData> data = TextData::from_text(source.text);
    if (!data) return Failure{"the text of " + source.id + " cannot be preprocessed"};
    Group& group = groups[canonical_grams(data->match_data)];
    group.members.push_back(&source);
    // The first member in source order supplies the text of the group. The move comes after the
    // gram key was taken from the same data.
    if (!group.original) group.original = std::move(data);
  }

  std::vector<CorpusEntry> entries;
  for (auto& [grams, group] : groups) {
    std::vector<std::string> ids;
    // A set, so a header text that several members share word for word is preprocessed and stored
    // once.
    std::set<std::string> header_texts;
    for (const LicenseSource* member : group.members) {
      ids.push_back(member->id);
      header_texts.insert(member->headers.begin(), member->headers.end());
    }
    std::sort(ids.begin(), ids.end());
    CorpusEntry entry;
    // A group is created only when a member is about to join it, so `ids` is never empty here.
    // Identifiers B, C and A give the key A and the aliases B and C.
    entry.key = ids.front();
    entry.aliases.assign(ids.begin() + 1, ids.end());
    entry.original = std::move(*group.original);
    for (const std::string& text : header_texts) {
      std::optional<TextData> header = TextData::from_text(text);
      if (!header) return Failure{"a header of " + entry.key + " cannot be preprocessed"};
      entry.headers.push_back(std::move(*header));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

Expected<size_t> add_derived_notices(std::vector<CorpusEntry>& entries,
                                     const std::vector<LicenseSource>& sources,
                                     std::span<const DerivedNotice> notices) {
  // Skips the same sources as group_licenses, so that an identifier found here is one that was
  // grouped.
  const auto source_of = [&](std::string_view id) -> const LicenseSource* {
    for (const LicenseSource& source : sources)
      if (source.id == id && !source.deprecated && !source.exception) return &source;
    return nullptr;
  };
  size_t added = 0;
  for (const DerivedNotice& notice : notices) {
    const LicenseSource* from = source_of(notice.from);
    const LicenseSource* target = source_of(notice.id);
    if (!from || !target)
      return Failure{std::string("the notice of ") + notice.id + " needs " + notice.id + " and " +
                     notice.from + " in the list"};
    std::vector<TextData> headers;
    // A copy, because the insertions below must not reach the const source.
    for (std::string text : from->headers) {
      const std::string word = notice.word;
      bool changed = false;
      for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
        text.insert(at, notice.prefix);
        // The insertion pushes the word behind the prefix, so the search has to resume after both
        // or it would find the same word forever. In "GNU General" the word is at 4; after
        // inserting the 7 characters of "Lesser " it is at 11, and the search goes on from 18.
        at += std::string_view(notice.prefix).size() + word.size();
        changed = true;
      }
      // A header without the word is left out rather than added unchanged; the notice fails only
      // when no header holds it.
      if (!changed) continue;
      std::optional<TextData> header = TextData::from_text(text);
      if (!header)
        return Failure{std::string("the notice of ") + notice.id + " cannot be preprocessed"};
      headers.push_back(std::move(*header));
    }
    if (headers.empty())
      return Failure{std::string(notice.from) + " has no notice holding \"" + notice.word + "\""};

    auto owner = std::find_if(entries.begin(), entries.end(), [&](const CorpusEntry& entry) {
      return entry.key == notice.id || std::find(entry.aliases.begin(), entry.aliases.end(),
                                                 notice.id) != entry.aliases.end();
    });
    if (owner == entries.end()) return Failure{std::string(notice.id) + " is in no entry"};
    // As an alias the licence would be reported under the group's key, so it moves out and becomes
    // the key of its own entry, built from its own text.
    if (owner->key != notice.id) {
      owner->aliases.erase(std::find(owner->aliases.begin(), owner->aliases.end(), notice.id));
      std::optional<TextData> original = TextData::from_text(target->text);
      if (!original) return Failure{"the text of " + target->id + " cannot be preprocessed"};
      CorpusEntry own;
      own.key = notice.id;
      own.original = std::move(*original);
      entries.push_back(std::move(own));
      // push_back may move the vector's storage, which invalidates `owner`, so it is taken again
      // from the end.
      owner = entries.end() - 1;
    }
    added += headers.size();
    for (TextData& header : headers) owner->headers.push_back(std::move(header));
  }
  return added;
}

Expected<size_t> add_alternates(std::vector<CorpusEntry>& entries,
                                const std::vector<LicenseSource>& sources) {
  // Indices stay correct because no entry is added, removed or reordered in this function.
  std::map<std::string, size_t> entry_of;  // every identifier of an entry -> its index
  for (size_t i = 0; i < entries.size(); ++i) {
    entry_of[entries[i].key] = i;
    for (const std::string& alias : entries[i].aliases) entry_of[alias] = i;
  }

  // The renderings without optional blocks, once per distinct gram set, with the entries whose
  // licences render so (the -only and -or-later forms of a licence often differ only inside
  // their optional blocks).
  struct Rendering {
    TextData data;
    std::set<size_t> owners;
  };
  std::map<std::string, Rendering> renderings;
  for (const LicenseSource& source : sources) {
    // Equal texts mean that leaving out the optional blocks changed nothing, so there is no second
    // rendering to consider.
    if (source.deprecated || source.exception || source.text_without_optional == source.text)
      continue;
    const auto found = entry_of.find(source.id);
    if (found == entry_of.end()) continue;
    std::optional<TextData> data = TextData::from_text(source.text_without_optional);
    if (!data) return Failure{"the text of " + source.id + " cannot be preprocessed"};
    std::string grams = canonical_grams(data->match_data);
    // Optional text can differ and still leave the same grams; such a rendering has the match data
    // of the original already.
    if (grams == canonical_grams(entries[found->second].original.match_data)) continue;
    // When the gram set is already known, the first rendering stays and only the owner is added to
    // it.
    auto [it, inserted] = renderings.try_emplace(std::move(grams), Rendering{std::move(*data), {}});
    it->second.owners.insert(found->second);
  }

  // The corpus as it stands, lent to the scoring and handed back afterwards; the keys stay put.
  Store store;
  // licenses[i] is built from entries[i], and the last loop relies on that shared index. Until
  // then the entries hold moved-from texts, so an early return in between would lose them.
  for (CorpusEntry& entry : entries) {
    LicenseEntry lent;
    lent.original = std::move(entry.original);
    lent.headers = std::move(entry.headers);
    store.licenses.emplace_back(entry.key, std::move(lent));
  }
  // A rendering that one of its own licences already wins needs no alternate; else it goes to
  // the owner with the smallest key, the name a tie between the owners would report anyway.
  std::vector<std::vector<TextData>> chosen(entries.size());
  for (auto& [grams, rendering] : renderings) {
    const std::optional<ScoredCandidate> best = analyze(store, rendering.data);
    bool own_win = false;
    size_t first_owner = *rendering.owners.begin();
    for (size_t owner : rendering.owners) {
      // Having no candidate, a score that is not accepted, or a winner outside the owners all
      // leave `own_win` false.
      own_win |= best && is_accepted(*best) && best->name == entries[owner].key;
      if (entries[owner].key < entries[first_owner].key) first_owner = owner;
    }
    if (!own_win) chosen[first_owner].push_back(std::move(rendering.data));
  }
  size_t added = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].original = std::move(store.licenses[i].second.original);
    entries[i].headers = std::move(store.licenses[i].second.headers);
    // Counted before the next line moves the vector away.
    added += chosen[i].size();
    entries[i].alternates = std::move(chosen[i]);
  }
  return added;
}

Expected<std::vector<LicenseSource>> read_license_directory(const std::string& directory) {
  std::vector<std::filesystem::path> files;
  // A directory that cannot be opened sets `ec` and yields an end iterator, so the loop body does
  // not run and the check after it reports the error.
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(directory, ec))
    if (item.path().extension() == ".xml") files.push_back(item.path());
  if (ec) return Failure{"cannot list " + directory + ": " + ec.message()};
  // Directory iteration has no specified order. Sorting fixes the order of the sources, and with
  // it which member supplies a group's text.
  std::sort(files.begin(), files.end());

  std::vector<LicenseSource> sources;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // A file that could not be opened leaves `in` failed, and one such file ends the whole read
    // with no partial list.
    if (!in) return Failure{"cannot read " + file.string()};
    std::string error;
    std::optional<LicenseSource> source = parse_license_xml(content.str(), error);
    if (!source) return Failure{file.string() + ": " + error};
    sources.push_back(std::move(*source));
  }
  return sources;
}

}  // namespace permatch::build
