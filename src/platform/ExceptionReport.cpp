#include "platform/ExceptionReport.h"

#include <QMessageBox>
#include <exception>

#include "platform/EAbort.h"
#include "platform/MessageBox.h"

namespace capmon {

void ShowCurrentException(const QString& caption) noexcept {
  try {
    try {
      throw;
    } catch (const EAbort&) {
      return;
    } catch (const std::exception& e) {
      ShowMessageBox(caption, QString::fromLocal8Bit(e.what()), QMessageBox::Critical);
    } catch (...) {
      ShowMessageBox(caption, QStringLiteral("Unknown exception"), QMessageBox::Critical);
    }
  } catch (...) {
    // The report itself failed (out of memory): nothing may escape into the
    // event loop, so the exception ends here unreported.
  }
}

}  // namespace capmon
