// The default remote's URL (shown by the URL field) and the project field derived from it.
#pragma once

#include <optional>
#include <string>

#include "data/info_assembler.h"
#include "data/objects/git_lib.h"
#include "model/info.h"
#include "model/package_manifest.h"
#include "util/result.h"

namespace rg::git {

// The default remote's first URL after `insteadOf` rewriting, written as text (a password as
// "redacted"), with the user part removed when `hide_token` and an scp-like address shown as
// "https://host/path" when `http_url`. Empty without a default remote or URL. Failure:
// "Failed to determine repository URL" over the configuration or URL parse error.
Result<std::string> find_repository_url(git_repository* repo, bool hide_token, bool http_url);

// References under refs/remotes/ that are not a remote's symbolic HEAD, and under refs/tags/.
Result<uint64_t> count_remote_branches(git_repository* repo);
Result<uint64_t> count_tags(git_repository* repo);

}  // namespace rg::git

namespace rg {

// The project field: the name from the URL's path (else the manifest's package name), the
// remote branches and the tags. Fails on an unparsable URL or unreadable references.
Result<InfoAssembler> add_project(InfoAssembler assembler, const std::string& url_text,
                                  const std::optional<PackageManifest>& manifest,
                                  git_repository* repo);

// The URL field: the URL text, empty included, invalid UTF-8 shown as U+FFFD.
InfoAssembler add_url(InfoAssembler assembler, const std::string& url_text);

}  // namespace rg
