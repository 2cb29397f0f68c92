#pragma once

// The standard exception report: a modal error box with the exception's text.

#include <QString>

namespace capmon {

// Call only from inside a catch block. Reports the exception being handled,
// passes over an EAbort silently, and never throws.
void ShowCurrentException(const QString& caption) noexcept;

}  // namespace capmon
