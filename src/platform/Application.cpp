#include "platform/Application.h"

#include <QCloseEvent>
#include <stdexcept>

#include "platform/ApplicationTitle.h"
#include "platform/ApplicationWindow.h"
#include "platform/ExceptionReport.h"
#include "platform/MessageBox.h"

namespace capmon {

TApplication* Application = nullptr;

// The Qt application, with every event of every pass of the loop delivered
// through one place: an exception is reported there instead of unwinding
// into Qt, and an accepted close of the main form ends Run.
class TApplication::Core : public QApplication {
 public:
  Core(int& argc, char** argv, TApplication& owner) : QApplication(argc, argv), m_owner(owner) {}

  bool notify(QObject* receiver, QEvent* event) override {
    const bool closesMainForm =
        event->type() == QEvent::Close && receiver != nullptr && receiver == m_owner.MainForm();
    try {
      const bool handled = QApplication::notify(receiver, event);
      if (closesMainForm && event->isAccepted()) m_owner.MainFormClosed();
      return handled;
    } catch (...) {
      ShowCurrentException(ApplicationTitle());
      return false;
    }
  }

 private:
  TApplication& m_owner;
};

TApplication::TApplication(int& argc, char** argv) {
  if (Application != nullptr) throw std::logic_error("only one application object may exist");
  m_core = std::make_unique<Core>(argc, argv, *this);
  // Only the main form ends the program, not the last window to close (a
  // message box closing while the main form is hidden, say).
  QApplication::setQuitOnLastWindowClosed(false);
  m_window = std::make_unique<ApplicationWindow>([this] { CloseMainForm(); });
  Application = this;
}

TApplication::~TApplication() {
  for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it) delete it->data();
  m_forms.clear();
  // Its last messages may reach hooks that still use the application.
  m_window->Destroy();
  m_window.reset();
  m_core.reset();
  Application = nullptr;
}

WindowHandle TApplication::Handle() const { return m_window->Handle(); }

void TApplication::AdoptForm(QWidget* form) {
  m_forms.emplace_back(form);
  if (m_forms.size() == 1) m_mainForm = form;
}

int TApplication::Run() {
  QWidget* main = MainForm();
  if (main == nullptr) return 0;
  if (!m_terminated) main->show();
  if (!m_terminated) QApplication::exec();
  // A notification that arrives from now on is never handled.
  m_window->StopPostedMessages();
  return 0;
}

void TApplication::HookMainWindow(Hook hook) { m_window->AddHook(std::move(hook)); }

QString TApplication::Title() const { return ApplicationTitle(); }

PostMessageFn TApplication::Poster() const {
  return [](WindowHandle window, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) {
    return PostMessage(window, msg, wParam, lParam);
  };
}

int TApplication::MessageBox(const QString& text) {
  return ShowMessageBox(Title(), text, QMessageBox::NoIcon);
}

void TApplication::CloseMainForm() {
  if (QWidget* main = MainForm()) main->close();
}

void TApplication::MainFormClosed() {
  m_terminated = true;
  // Ends every running loop, a modal box's included, as the quit message does.
  QCoreApplication::exit(0);
}

}  // namespace capmon
