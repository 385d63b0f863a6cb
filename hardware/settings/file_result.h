#pragma once

#include <string>
#include <utility>

namespace Tamber {

// The outcome of reading or writing a file: success, or failure with the
// reason in words.
struct FileResult {
  bool ok = false;
  std::string reason;  // empty on success

  explicit operator bool() const { return ok; }

  static FileResult Success() { return {true, {}}; }
  static FileResult Failure(std::string reason) { return {false, std::move(reason)}; }
};

}  // namespace Tamber
