// permatch's own small result type: a value or one error message.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "permatch/fault.h"

namespace permatch {

struct Failure {
  std::string message;
};

template <class T>
class [[nodiscard]] Expected {
 public:
  // Both constructors pick the alternative by index, so ok() stays correct whatever T is.
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Expected(Failure failure) : v_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return v_.index() == 0; }
  T& value() & {
    if (!ok()) fault("Expected::value() called on a failure");
    return std::get<0>(v_);
  }
  // Inside the body `value()` is called on an lvalue, so the checked & overload runs before
  // anything is moved out.
  T&& value() && { return std::move(value()); }
  const std::string& message() const {
    if (ok()) fault("Expected::message() called on a success");
    return std::get<1>(v_).message;
  }

 private:
  std::variant<T, Failure> v_;
};

}  // namespace permatch
