#pragma once
// The opening patterns of embedded code and the target declaration of Lingua Franca, each
// matched by a scanner of its own in linear time with exactly the leftmost-first semantics of
// the regular expression it stands for. The expressions, over bytes in UTF-8 mode, where `.`
// takes any character but the line feed, `\s`, `\w` and `\b` follow Unicode (White_Space and
// the word characters of utils/unicode.h), and an ill-formed byte is matched by nothing:
//
//   script tag   <script(?:.*type="(.*)")?.*?>
//   style tag    <style(?:.*lang="(.*)")?.*?>
//   template tag <template(?:.*lang="(.*)")?.*?>
//   fence open   ```\S+\s
//   fence close  ```\s?
//   target decl  (?m)\btarget\s+(\w+)\s*($|;|\{)
//
// A backtracking engine takes cubic time on the tag patterns (a start tag followed by a few
// hundred attributes and no '>'), which is why they are not run through one.

#include <cstddef>
#include <optional>
#include <string_view>

namespace cotal::patterns {

// A matched span: `offset` and `length` in bytes, relative to the searched text.
struct Span {
  std::size_t offset;
  std::size_t length;
  std::size_t end() const { return offset + length; }
  bool operator==(const Span&) const = default;
};

struct TagMatch {
  Span whole;
  std::optional<Span> attribute;  // group 1, when it took part
};

// `tag` is the literal start ("<script"), `attribute` the literal before the captured value
// ("type=\"").
std::optional<TagMatch> match_tag_open(std::string_view text, std::string_view tag,
                                       std::string_view attribute);
std::optional<Span> match_fence_open(std::string_view text);
std::optional<Span> match_fence_close(std::string_view text);
// Group 1 (the target name) of the first target declaration.
std::optional<Span> match_target_declaration(std::string_view text);

}  // namespace cotal::patterns
