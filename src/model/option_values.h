// The allowed values and the defaults of the options, shared by the command-line parser and its
// help texts, the configuration file's check and the merge of both into the run's options.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "model/value_lists.h"

namespace rg {

inline constexpr uint64_t kDefaultNumberOfAuthors = 3;
inline constexpr uint64_t kDefaultNumberOfLanguages = 6;
inline constexpr uint64_t kDefaultNumberOfFileChurns = 3;

// In the order the help, the completions and the messages list them.
inline constexpr std::array<uint64_t, 3> kActivityMonthChoices{3, 6, 12};
inline constexpr uint64_t kDefaultActivityMonths = 12;

inline constexpr std::array<uint64_t, 5> kColorResolutionChoices{16, 32, 64, 128, 256};
inline constexpr uint64_t kDefaultColorResolution = 64;

// Colour numbers of `--text-colors` and `--ascii-colors` are below this.
inline constexpr uint8_t kColorNumberLimit = 16;
// One text colour each for the title, the tilde, the underline, the key, the separator and the
// value.
inline constexpr size_t kMaxTextColors = 6;

inline constexpr std::array<LanguageKind, 2> kDefaultLanguageTypes{LanguageKind::Programming,
                                                                   LanguageKind::Markup};
inline constexpr NumberSeparator kDefaultNumberSeparator = NumberSeparator::Plain;
inline constexpr When kDefaultTrueColor = When::Auto;

template <class T, size_t N>
constexpr bool is_choice(const std::array<T, N>& choices, T value) {
  return std::find(choices.begin(), choices.end(), value) != choices.end();
}

}  // namespace rg
