#pragma once

// The silent exception: it ends what is being done, and the standard
// exception report passes over it without a box.

#include <exception>

namespace capmon {

class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace capmon
