// Error values and results: how every recoverable failure travels up to the entry.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "util/fault.h"

namespace rg {

// A failure with its chain of context messages, outermost first. The entry prints the first as
// "Error: ..." and the rest as "Caused by:" lines.
class Error {
 public:
  explicit Error(std::string message) { chain_.push_back(std::move(message)); }

  // Wraps this error under an outer message that says what was being done.
  [[nodiscard]] Error context(std::string outer) && {
    chain_.insert(chain_.begin(), std::move(outer));
    return std::move(*this);
  }

  const std::string& message() const { return chain_.front(); }
  // Outermost first; never empty.
  const std::vector<std::string>& chain() const { return chain_; }

 private:
  std::vector<std::string> chain_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return checked(); }
  const T& value() const& { return const_cast<Result*>(this)->checked(); }
  T&& value() && { return std::move(checked()); }
  T* operator->() { return &checked(); }
  const T* operator->() const { return &const_cast<Result*>(this)->checked(); }
  T& operator*() & { return checked(); }
  const T& operator*() const& { return const_cast<Result*>(this)->checked(); }

  Error& error() & { return checked_error(); }
  const Error& error() const& { return const_cast<Result*>(this)->checked_error(); }
  Error&& error() && { return std::move(checked_error()); }

  // Adds an outer context message to a failure; a success passes through unchanged.
  Result context(std::string outer) && {
    if (ok()) return std::move(*this);
    return std::move(checked_error()).context(std::move(outer));
  }

 private:
  T& checked() {
    if (!ok()) fault("Result::value() called on an error: " + std::get<1>(v_).message());
    return std::get<0>(v_);
  }
  Error& checked_error() {
    if (ok()) fault("Result::error() called on a success");
    return std::get<1>(v_);
  }

  std::variant<T, Error> v_;
};

struct Ok {};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Ok) {}
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  Error& error() & { return checked_error(); }
  const Error& error() const& { return const_cast<Result*>(this)->checked_error(); }
  Error&& error() && { return std::move(checked_error()); }

  Result context(std::string outer) && {
    if (ok()) return std::move(*this);
    return std::move(*error_).context(std::move(outer));
  }

 private:
  Error& checked_error() {
    if (!error_) fault("Result::error() called on a success");
    return *error_;
  }

  std::optional<Error> error_;  // a success allocates nothing
};

using Status = Result<void>;

}  // namespace rg

// Early return of a failure: RG_TRY(auto x, f()); or RG_TRY_STATUS(g());
// RG_TRY is several statements: put it in braces under an if.
#define RG_CONCAT_INNER(a, b) a##b
#define RG_CONCAT(a, b) RG_CONCAT_INNER(a, b)
#define RG_TRY_IMPL(tmp, decl, expr)            \
  auto tmp = (expr);                            \
  if (!tmp.ok()) return std::move(tmp).error(); \
  decl = std::move(tmp).value()
#define RG_TRY(decl, expr) RG_TRY_IMPL(RG_CONCAT(rg_try_, __COUNTER__), decl, expr)
#define RG_TRY_STATUS(expr)                                     \
  do {                                                          \
    auto rg_status_ = (expr);                                   \
    if (!rg_status_.ok()) return std::move(rg_status_).error(); \
  } while (0)
