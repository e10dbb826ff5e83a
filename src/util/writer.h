// Where output goes: standard output behind a buffer in a run, a string in tests.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace rg {

class Writer {
 public:
  virtual ~Writer() = default;
  // A failed write is an error value ("{message} (os error {errno})" for the operating system's).
  virtual Status write(std::string_view bytes) = 0;
  virtual Status flush() = 0;
};

class StringWriter final : public Writer {
 public:
  Status write(std::string_view bytes) override {
    text_.append(bytes);
    return Ok{};
  }
  Status flush() override { return Ok{}; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace rg
