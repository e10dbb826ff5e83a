// A remote's URL: parsing the forms Git accepts, writing it back as text, and the rewrites the
// URL field offers (credentials hidden, scp-like addresses shown as HTTPS).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace rg::git {

struct RemoteUrl {
  enum class Form : uint8_t {
    Scheme,     // scheme "://" [user [":" password] "@"] host [":" port] path
    ScpLike,    // [user "@"] host ":" path
    LocalPath,  // a path of the file system, as written
    Transport,  // transport "::" address, handed to a remote helper
  };
  Form form = Form::LocalPath;
  std::string scheme;  // Scheme: as written; Transport: the transport name; else empty
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::string host;                 // "[...]" kept for IPv6 literals; empty for local forms
  std::optional<std::string> port;  // decimal digits, as written
  // Scheme: from the first "/" after the host on (percent escapes kept); ScpLike: after the
  // colon; LocalPath: the whole text; Transport: the address.
  std::string path;
};

// Parses a configured URL. Failure: "invalid URL `{}`: {reason}" (bad scheme, port or host).
Result<RemoteUrl> parse_remote_url(std::string_view text);

// The URL as text: each form as parsed, a password written as "redacted".
std::string write_remote_url(const RemoteUrl& url);

// Removes the user part ("user@", "user:secret@") that follows the first "http://" or
// "https://"; text without one is returned unchanged.
std::string hide_user_info(std::string_view text);

// "user@host:path" -> "https://host/path": the first match of `([^@]+)@([^:]+):(.*)` replaced
// by "https://${2}/${3}" ('.' stops at a line feed); text without a match is unchanged.
std::string scp_address_to_https(std::string_view text);

// The project name a URL's path names: its last component without its extension
// ("/o/repo.git" -> "repo"), empty when the path has no last component. Scheme URLs have their
// percent escapes decoded first. Failure: "URL path is not valid UTF-8".
Result<std::string> project_name_from_url(const RemoteUrl& url);

}  // namespace rg::git
