#include "data/state/remote_url.h"

#include <gtest/gtest.h>

namespace rg::git {
namespace {

using Form = RemoteUrl::Form;

struct ParseCase {
  const char* text;
  Form form;
  const char* scheme;
  std::optional<std::string> user;
  std::optional<std::string> password;
  const char* host;
  std::optional<std::string> port;
  const char* path;
  const char* written;
};

TEST(RemoteUrl, ParsesEveryFormAndWritesItBack) {
  const ParseCase cases[] = {
      {"https://github.com/o/repo.git",
       Form::Scheme,
       "https",
       {},
       {},
       "github.com",
       {},
       "/o/repo.git",
       "https://github.com/o/repo.git"},
      {"https://user:s3cret@host/path",
       Form::Scheme,
       "https",
       "user",
       "s3cret",
       "host",
       {},
       "/path",
       "https://user:redacted@host/path"},
      {"https://:tok@host/p",
       Form::Scheme,
       "https",
       "",
       "tok",
       "host",
       {},
       "/p",
       "https://:redacted@host/p"},
      {"https://ghp_token@host/o/r",
       Form::Scheme,
       "https",
       "ghp_token",
       {},
       "host",
       {},
       "/o/r",
       "https://ghp_token@host/o/r"},
      {"ssh://git@host:2222/p.git",
       Form::Scheme,
       "ssh",
       "git",
       {},
       "host",
       "2222",
       "/p.git",
       "ssh://git@host:2222/p.git"},
      {"ssh://[::1]:22/r", Form::Scheme, "ssh", {}, {}, "[::1]", "22", "/r", "ssh://[::1]:22/r"},
      {"https://host", Form::Scheme, "https", {}, {}, "host", {}, "", "https://host"},
      {"https://host/o/repo@v1",
       Form::Scheme,
       "https",
       {},
       {},
       "host",
       {},
       "/o/repo@v1",
       "https://host/o/repo@v1"},
      {"file:///srv/git/repo.git",
       Form::Scheme,
       "file",
       {},
       {},
       "",
       {},
       "/srv/git/repo.git",
       "file:///srv/git/repo.git"},
      {"git@github.com:o/repo.git",
       Form::ScpLike,
       "",
       "git",
       {},
       "github.com",
       {},
       "o/repo.git",
       "git@github.com:o/repo.git"},
      {"host:repo", Form::ScpLike, "", {}, {}, "host", {}, "repo", "host:repo"},
      {"a@b@host:x", Form::ScpLike, "", "a@b", {}, "host", {}, "x", "a@b@host:x"},
      {"/srv/git/repo.git",
       Form::LocalPath,
       "",
       {},
       {},
       "",
       {},
       "/srv/git/repo.git",
       "/srv/git/repo.git"},
      {"../sibling", Form::LocalPath, "", {}, {}, "", {}, "../sibling", "../sibling"},
      {"./dir:with/colon",
       Form::LocalPath,
       "",
       {},
       {},
       "",
       {},
       "./dir:with/colon",
       "./dir:with/colon"},
      {"persistent-https::https://host/o/r.git",
       Form::Transport,
       "persistent-https",
       {},
       {},
       "",
       {},
       "https://host/o/r.git",
       "persistent-https::https://host/o/r.git"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = parse_remote_url(c.text);
    ASSERT_TRUE(url.ok()) << url.error().message();
    EXPECT_EQ(url->form, c.form);
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->user, c.user);
    EXPECT_EQ(url->password, c.password);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
    EXPECT_EQ(write_remote_url(*url), c.written);
  }
}

TEST(RemoteUrl, RejectsBadPortsAndMissingHosts) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://host:http/p", "invalid URL `https://host:http/p`: invalid port number"},
      {"https://host:70000/p", "invalid URL `https://host:70000/p`: invalid port number"},
      {"https:///p", "invalid URL `https:///p`: no host"},
      {"ssh://[::1/p", "invalid URL `ssh://[::1/p`: unclosed '[' in the host"},
      {":path", "invalid URL `:path`: no host"},
      {"git@:path", "invalid URL `git@:path`: no host"},
  };
  for (const auto& [text, message] : cases) {
    auto url = parse_remote_url(text);
    ASSERT_FALSE(url.ok()) << text;
    EXPECT_EQ(url.error().message(), message);
  }
}

TEST(RemoteUrl, HidesOnlyTheUserPartAfterTheScheme) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://user:redacted@host/path", "https://host/path"},
      {"https://token@host/o/r.git", "https://host/o/r.git"},
      {"http://a@host/x", "http://host/x"},
      // An "@" in the path is no user part (the pattern may not cross a "/").
      {"https://host/o/repo@v1", "https://host/o/repo@v1"},
      {"https://u@host/o/repo@v1", "https://host/o/repo@v1"},
      {"ssh://git@host/p", "ssh://git@host/p"},
      {"git@host:o/r.git", "git@host:o/r.git"},
      {"https://host/p", "https://host/p"},
      {"HTTPS://u@host/p", "HTTPS://u@host/p"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(hide_user_info(text), expected) << text;
}

TEST(RemoteUrl, RewritesScpAddressesAsTheirPatternDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"git@github.com:o/repo.git", "https://github.com/o/repo.git"},
      {"user@host:", "https://host/"},  // group 3 may be empty
      {"@host:p", "@host:p"},
      {"a@:b@h:p", "a@https://h/p"},
      {"a@@h:p", "https://@h/p"},
      {"no-at:all", "no-at:all"},
      {"u@host-without-colon", "u@host-without-colon"},
      {"u@h:line\nrest", "https://h/line\nrest"},
      // A bracketed host keeps its colons.
      {"git@[::1]:o/repo.git", "https://[::1]/o/repo.git"},
      {"git@[fe80::1%25eth0]:r.git", "https://[fe80::1%25eth0]/r.git"},
      {"git@[::1]/o", "git@[::1]/o"},
      {"git@[::1", "git@[::1"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(scp_address_to_https(text), expected) << text;
}

TEST(RemoteUrl, HttpsFormOfABracketedScpHostParsesAndNamesTheProject) {
  std::string https = scp_address_to_https("git@[::1]:o/repo.git");
  auto url = parse_remote_url(https);
  ASSERT_TRUE(url.ok()) << url.error().message();
  EXPECT_EQ(url->host, "[::1]");
  auto name = project_name_from_url(*url);
  ASSERT_TRUE(name.ok());
  EXPECT_EQ(*name, "repo");
}

TEST(RemoteUrl, NamesTheProjectAfterThePathsLastComponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://github.com/o/repo.git", "repo"},
      {"https://github.com/o/repo", "repo"},
      {"https://host/o/repo.git/", "repo"},
      {"https://host/o/my%20repo.git", "my repo"},
      {"https://host/o/a.b.git", "a.b"},
      {"https://host/.hidden", ".hidden"},
      {"https://host/", ""},
      {"https://host", ""},
      {"https://host/o/..", ""},
      {"git@github.com:o/repo.git", "repo"},
      {"git@host:repo.git", "repo"},
      {"/srv/git/project.git", "project"},
      {"file:///srv/git/project/.", "project"},
      {"persistent-https::https://host/o/r.git", "r"},
  };
  for (const auto& [text, expected] : cases) {
    auto url = parse_remote_url(text);
    ASSERT_TRUE(url.ok()) << text;
    auto name = project_name_from_url(*url);
    ASSERT_TRUE(name.ok()) << text;
    EXPECT_EQ(*name, expected) << text;
  }
}

TEST(RemoteUrl, RefusesAPathThatIsNotUtf8) {
  auto url = parse_remote_url("https://host/o/%FF.git");
  ASSERT_TRUE(url.ok());
  auto name = project_name_from_url(*url);
  ASSERT_FALSE(name.ok());
  EXPECT_EQ(name.error().message(), "URL path is not valid UTF-8");
}

}  // namespace
}  // namespace rg::git
