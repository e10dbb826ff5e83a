#include "data/state/remote_url.h"

#include <fmt/format.h>

#include <vector>

#include "util/ascii.h"
#include "util/file_read.h"
#include "util/utf8.h"

namespace rg::git {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_scheme_char(char c, bool first) {
  if (first) return is_alpha(c);
  return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}

Error invalid(std::string_view text, std::string_view reason) {
  return Error(fmt::format("invalid URL `{}`: {}", text, reason));
}

// The first ':' that is not inside "[...]", as Git finds the host's end in "[::1]:path".
size_t top_level_colon(std::string_view text) {
  bool in_brackets = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '[')
      in_brackets = true;
    else if (c == ']')
      in_brackets = false;
    else if (c == ':' && !in_brackets)
      return i;
  }
  return std::string_view::npos;
}

Result<RemoteUrl> parse_scheme_url(std::string_view text, size_t scheme_end) {
  RemoteUrl url;
  url.form = RemoteUrl::Form::Scheme;
  url.scheme = std::string(text.substr(0, scheme_end));
  std::string_view rest = text.substr(scheme_end + 3);
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));

  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view user_info = authority.substr(0, at);
    size_t colon = user_info.find(':');
    url.user = std::string(user_info.substr(0, colon));
    if (colon != std::string_view::npos) url.password = std::string(user_info.substr(colon + 1));
    authority = authority.substr(at + 1);
  }

  std::string_view host = authority;
  std::string_view port;
  bool has_port = false;
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return invalid(text, "unclosed '[' in the host");
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return invalid(text, "unexpected text after the host");
      port = after.substr(1);
      has_port = true;
    }
  } else if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    has_port = true;
  }
  if (has_port && !port.empty()) {
    if (port.size() > 5) return invalid(text, "invalid port number");
    for (char c : port)
      if (!is_digit(c)) return invalid(text, "invalid port number");
    if (std::stoul(std::string(port)) > 65535) return invalid(text, "invalid port number");
    url.port = std::string(port);
  }
  if (host.empty() && url.scheme != "file") return invalid(text, "no host");
  url.host = std::string(host);
  return url;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

Result<RemoteUrl> parse_remote_url(std::string_view text) {
  size_t scheme_end = 0;
  while (scheme_end < text.size() && is_scheme_char(text[scheme_end], scheme_end == 0))
    ++scheme_end;
  if (scheme_end > 0) {
    std::string_view rest = text.substr(scheme_end);
    // Git hands "<transport>::<address>" to a remote helper before it looks for a scheme.
    if (rest.starts_with("::")) {
      RemoteUrl url;
      url.form = RemoteUrl::Form::Transport;
      url.scheme = std::string(text.substr(0, scheme_end));
      url.path = std::string(rest.substr(2));
      return url;
    }
    if (rest.starts_with("://")) return parse_scheme_url(text, scheme_end);
  }

  // Git's rule for the short ssh form: a colon with no slash before it.
  size_t colon = top_level_colon(text);
  size_t slash = text.find('/');
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
    RemoteUrl url;
    url.form = RemoteUrl::Form::ScpLike;
    std::string_view host = text.substr(0, colon);
    size_t at = host.rfind('@');
    if (at != std::string_view::npos) {
      url.user = std::string(host.substr(0, at));
      host = host.substr(at + 1);
    }
    if (host.empty()) return invalid(text, "no host");
    url.host = std::string(host);
    url.path = std::string(text.substr(colon + 1));
    return url;
  }

  RemoteUrl url;
  url.form = RemoteUrl::Form::LocalPath;
  url.path = std::string(text);
  return url;
}

std::string write_remote_url(const RemoteUrl& url) {
  std::string out;
  switch (url.form) {
    case RemoteUrl::Form::Scheme:
      out = url.scheme + "://";
      if (url.user) {
        out += *url.user;
        if (url.password) out += ":redacted";
        out += '@';
      }
      out += url.host;
      if (url.port) out += ":" + *url.port;
      out += url.path;
      return out;
    case RemoteUrl::Form::ScpLike:
      if (url.user) out = *url.user + "@";
      return out + url.host + ":" + url.path;
    case RemoteUrl::Form::LocalPath: return url.path;
    case RemoteUrl::Form::Transport: return url.scheme + "::" + url.path;
  }
  return out;
}

std::string hide_user_info(std::string_view text) {
  // `(https?://)([^@/]+@)`, first match: the user part may not run across a "/", so an "@"
  // later in the path ("https://host/o/repo@v1") is never taken for the end of a user part.
  for (size_t i = 0; i < text.size(); ++i) {
    std::string_view at_i = text.substr(i);
    size_t scheme_len = at_i.starts_with("https://") ? 8 : at_i.starts_with("http://") ? 7 : 0;
    if (scheme_len == 0) continue;
    size_t end = i + scheme_len;
    while (end < text.size() && text[end] != '@' && text[end] != '/') ++end;
    if (end == i + scheme_len || end == text.size() || text[end] != '@') continue;
    std::string out(text.substr(0, i + scheme_len));
    out += text.substr(end + 1);
    return out;
  }
  return std::string(text);
}

std::string scp_address_to_https(std::string_view text) {
  // Leftmost match of `([^@]+)@([^:]+):(.*)`: group 1 runs from just after the previous '@'
  // (or the start) to an '@'; group 2 from there to the next ':'; group 3 to a line feed.
  size_t segment_start = 0;
  for (size_t at = text.find('@'); at != std::string_view::npos;
       segment_start = at + 1, at = text.find('@', at + 1)) {
    if (at == segment_start) continue;  // group 1 would be empty
    size_t colon = text.find(':', at + 1);
    // A bracketed host holds colons of its own ("[::1]"): it ends at its ']', which a ':' must
    // follow; without one there is no scp-like address to rewrite.
    if (at + 1 < text.size() && text[at + 1] == '[') {
      size_t close = text.find(']', at + 2);
      if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
        return std::string(text);
      colon = close + 1;
    }
    if (colon == std::string_view::npos) return std::string(text);  // no later '@' can match
    if (colon == at + 1) continue;                                  // group 2 would be empty
    size_t end = text.find('\n', colon + 1);
    if (end == std::string_view::npos) end = text.size();
    std::string out(text.substr(0, segment_start));
    out += "https://";
    out += text.substr(at + 1, colon - at - 1);
    out += '/';
    out += text.substr(colon + 1, end - colon - 1);
    out += text.substr(end);
    return out;
  }
  return std::string(text);
}

Result<std::string> project_name_from_url(const RemoteUrl& url) {
  std::string path = url.form == RemoteUrl::Form::Scheme ? percent_decode(url.path) : url.path;
  if (!is_valid_utf8(path)) return Error("URL path is not valid UTF-8");
  // The last component as a file-system path sees it: "." parts and trailing slashes do not
  // count, and ".." has no name.
  std::string_view last;
  std::string_view rest = path;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (!part.empty() && part != ".") last = part;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  if (last.empty() || last == "..") return std::string();
  // The extension starts at the last '.', unless that is the name's first character.
  size_t dot = last.rfind('.');
  if (dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
  return std::string(last);
}

}  // namespace rg::git
