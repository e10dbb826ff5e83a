// The remote URL parser and the URL field's rewrites on any text. A parsed URL written back and
// parsed again gives the same parts (a password comes back as "redacted"), and the rewrites are
// total.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/state/remote_url.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using rg::fuzz::check;
  using rg::git::RemoteUrl;
  const std::string_view text = rg::fuzz::as_text(data, size);

  (void)rg::git::hide_user_info(text);
  (void)rg::git::scp_address_to_https(text);

  rg::Result<RemoteUrl> url = rg::git::parse_remote_url(text);
  if (!url.ok()) {
    check(!url.error().message().empty(), "error has a message");
    return 0;
  }
  (void)rg::git::project_name_from_url(*url);
  const std::string written = rg::git::write_remote_url(*url);
  rg::Result<RemoteUrl> again = rg::git::parse_remote_url(written);
  check(again.ok(), "a written URL parses");
  check(again->form == url->form, "form survives writing");
  check(again->host == url->host && again->path == url->path && again->port == url->port &&
            again->user == url->user && again->scheme == url->scheme,
        "parts survive writing");
  check(again->password.has_value() == url->password.has_value(), "password presence survives");
  return 0;
}
