// permatch-build: builds the licence corpus from the licence list's XML source.
//   permatch-build <folder of licence XML files> <output corpus file>

#include <cstdio>
#include <fstream>
#include <string>

#include "build_corpus.h"
#include "corpus_writer.h"

// Exits with 2 for a wrong argument count, 1 when a step fails and 0 on success. The output file
// is opened only once the whole blob is in memory, so a failure in an earlier step leaves an
// existing corpus file as it was.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: permatch-build <xml folder> <output file>\n");
    return 2;
  }
  using namespace permatch::build;
  auto sources = read_license_directory(argv[1]);
  if (!sources.ok()) {
    std::fprintf(stderr, "permatch-build: %s\n", sources.message().c_str());
    return 1;
  }
  auto entries = group_licenses(sources.value());
  if (!entries.ok()) {
    std::fprintf(stderr, "permatch-build: %s\n", entries.message().c_str());
    return 1;
  }
  // Has to run before the alternates are chosen, since the headers and entries it adds take part
  // in that scoring.
  auto derived = add_derived_notices(entries.value(), sources.value(), kDerivedNotices);
  if (!derived.ok()) {
    std::fprintf(stderr, "permatch-build: %s\n", derived.message().c_str());
    return 1;
  }
  auto alternates = add_alternates(entries.value(), sources.value());
  if (!alternates.ok()) {
    std::fprintf(stderr, "permatch-build: %s\n", alternates.message().c_str());
    return 1;
  }
  // Counted from the finished entries, so the totals include derived headers and leave out aliases
  // that became keys.
  size_t aliases = 0, headers = 0;
  for (const CorpusEntry& entry : entries.value()) {
    aliases += entry.aliases.size();
    headers += entry.headers.size();
  }
  const size_t keys = entries.value().size();
  // Keys joined by single spaces, with none in front of the first; it stays empty when no entry
  // has alternates.
  std::string with_alternates;
  for (const CorpusEntry& entry : entries.value())
    if (!entry.alternates.empty())
      with_alternates += (with_alternates.empty() ? "" : " ") + entry.key;
  const std::vector<uint8_t> document = encode_store(entries.value());
  auto blob = compress_corpus(document);
  if (!blob.ok()) {
    std::fprintf(stderr, "permatch-build: %s\n", blob.message().c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(blob.value().data()),
            static_cast<std::streamsize>(blob.value().size()));
  // Closing flushes what is still buffered, so the check after it also catches a write that fails
  // only at the end, such as on a full disk.
  out.close();
  if (!out) {
    std::fprintf(stderr, "permatch-build: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf(
      "%zu licence files, %zu keys, %zu aliases, %zu headers, %zu alternates; %zu bytes of "
      "MessagePack, %zu bytes written\n",
      sources.value().size(), keys, aliases, headers, alternates.value(), document.size(),
      blob.value().size());
  std::printf("alternates for: %s\n", with_alternates.c_str());
  return 0;
}
