// The program's fixed value lists (one byte each, numbered in list order).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace rg {

enum class InfoFieldKind : uint8_t {
  Project,
  Description,
  Head,
  Pending,
  Version,
  Unreleased,
  Created,
  Languages,
  Dependencies,
  Authors,
  LastChange,
  Activity,
  Contributors,
  Url,
  Commits,
  Churn,
  LinesOfCode,
  Size,
  License,
};

enum class LanguageKind : uint8_t { Programming, Markup, Prose, Data };
enum class NumberSeparator : uint8_t { Plain, Comma, Space, Underscore };
enum class ImageProtocol : uint8_t { Kitty, Sixel, Iterm };
enum class When : uint8_t { Auto, Never, Always };
enum class OutputFormat : uint8_t { Json, Yaml };
enum class Shell : uint8_t { Bash, Elvish, Fish, Powershell, Zsh };

// Value names of a list, indexed by the value's number. Specialised once per list.
template <class E>
struct ValueNames;

template <>
struct ValueNames<InfoFieldKind> {
  static constexpr std::array<std::string_view, 19> names{
      "project",     "description",   "head",         "pending",      "version",
      "unreleased",  "created",       "languages",    "dependencies", "authors",
      "last-change", "activity",      "contributors", "url",          "commits",
      "churn",       "lines-of-code", "size",         "license"};
};
template <>
struct ValueNames<LanguageKind> {
  static constexpr std::array<std::string_view, 4> names{"programming", "markup", "prose", "data"};
};
template <>
struct ValueNames<NumberSeparator> {
  static constexpr std::array<std::string_view, 4> names{"plain", "comma", "space", "underscore"};
};
template <>
struct ValueNames<ImageProtocol> {
  static constexpr std::array<std::string_view, 3> names{"kitty", "sixel", "iterm"};
};
template <>
struct ValueNames<When> {
  static constexpr std::array<std::string_view, 3> names{"auto", "never", "always"};
};
template <>
struct ValueNames<OutputFormat> {
  static constexpr std::array<std::string_view, 2> names{"json", "yaml"};
};
template <>
struct ValueNames<Shell> {
  static constexpr std::array<std::string_view, 5> names{"bash", "elvish", "fish", "powershell",
                                                         "zsh"};
};

template <class E>
inline constexpr size_t value_count = ValueNames<E>::names.size();

// All values of a list in list order (a variable template: C++20 allows no static variable in a
// constexpr function).
template <class E>
inline constexpr std::array<E, value_count<E>> all_values = [
]<size_t... I>(std::index_sequence<I...>) {
  return std::array<E, sizeof...(I)>{static_cast<E>(I)...};
}
(std::make_index_sequence<value_count<E>>{});

// All values of the list in list order.
template <class E>
constexpr const std::array<E, value_count<E>>& values() {
  return all_values<E>;
}

template <class E>
constexpr std::string_view value_name(E value) {
  return ValueNames<E>::names[static_cast<size_t>(value)];
}

// The value whose name equals `text` byte for byte; no trimming, no case folding.
template <class E>
constexpr std::optional<E> from_value_name(std::string_view text) {
  for (size_t i = 0; i < value_count<E>; ++i) {
    if (ValueNames<E>::names[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

// The text written between digit groups ("" for plain; U+202F for space).
std::string_view separator_text(NumberSeparator separator);

}  // namespace rg
