// Reading the few header lines of a raw commit object that the walk and the churn need, without
// decoding the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "data/objects/git_lib.h"

namespace rg::git {

// Walks the header lines of raw commit data in stored order.
class CommitHeader {
 public:
  explicit CommitHeader(std::string_view raw) : rest_(raw) {}

  // The next header line as (field name, value); nullopt at the blank line ending the header
  // or at the end of the data. Continuation lines (starting with a space) are passed over.
  struct Field {
    std::string_view name;
    std::string_view value;
  };
  std::optional<Field> next();

  // What follows the header's blank line; call after next() returned nullopt.
  std::string_view message() const { return rest_; }

 private:
  std::string_view rest_;
};

// The value of the first header line named `name`; nullopt when there is none.
std::optional<std::string_view> header_value(std::string_view raw, std::string_view name);

// 40 hexadecimal digits (either case) as an id; nullopt for anything else.
std::optional<ObjectId> parse_hex_id(std::string_view hex);

// The seconds of a signature value "name <email> seconds zone"; nullopt when undecodable.
std::optional<int64_t> signature_time(std::string_view value);

// The name and e-mail of a signature value, each trimmed of ASCII white space; false when it
// has no "<...>".
bool signature_identity(std::string_view value, std::string_view& name, std::string_view& email);

}  // namespace rg::git
