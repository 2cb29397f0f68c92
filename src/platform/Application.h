#pragma once

// The application object: owns the Qt application, the hidden application
// window that takes posted messages, and the forms. One per process; the
// global `Application` points to it while it lives.

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "hid/cUSBInterfaceTypes.h"
#include "platform/EAbort.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostMessageFn.h"
#include "platform/TMessage.h"

namespace capmon {

class ApplicationWindow;

class TApplication {
 public:
  using Hook = std::function<bool(TMessage&)>;

  // Creates the Qt application (which takes Qt's own options from the command
  // line; argc must outlive this object) and the application window.
  TApplication(int& argc, char** argv);
  // Destroys the forms, then the application window (whose last messages
  // still pass the hook list), then the Qt application.
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The application window's handle, valid from construction to destruction.
  WindowHandle Handle() const;

  // Start-up needs nothing more here; kept for the entry's sequence.
  void Initialize() {}

  // Constructs a form owned by the application and sets `ref` to it. The
  // first form created becomes MainForm once its constructor has returned.
  template <class F, class... A>
  void CreateForm(F*& ref, A&&... args) {
    static_assert(std::is_base_of_v<QWidget, F>, "a form is a widget");
    auto form = std::make_unique<F>(std::forward<A>(args)...);
    ref = form.get();
    AdoptForm(form.get());
    form.release();
  }

  QWidget* MainForm() const { return m_mainForm.data(); }

  // Shows MainForm and handles messages until it is closed. Returns 0, at
  // once when there is no main form.
  int Run();

  // Appends a hook. Hooks are offered every message of the application
  // window in the order installed, also during teardown.
  void HookMainWindow(Hook hook);

  // A hook bound to a method of a QObject: skipped once the object is gone.
  template <class T>
  void HookMainWindow(T* owner, bool (T::*method)(TMessage&)) {
    static_assert(std::is_base_of_v<QObject, T>, "the owner must be a QObject");
    HookMainWindow([guard = QPointer<T>(owner), method](TMessage& msg) {
      T* object = guard.data();
      return object != nullptr && (object->*method)(msg);
    });
  }

  QString Title() const;

  // For libraries: posts like PostMessage, from any thread.
  PostMessageFn Poster() const;

  // Modal box with the text, the title as caption, no icon and one "OK"
  // button. Posted messages are still handled while it is open. Returns IDOK.
  int MessageBox(const QString& text);

 private:
  class Core;

  void AdoptForm(QWidget* form);
  void CloseMainForm();
  void MainFormClosed();

  std::unique_ptr<Core> m_core;
  std::unique_ptr<ApplicationWindow> m_window;
  std::vector<QPointer<QWidget>> m_forms;
  QPointer<QWidget> m_mainForm;
  bool m_terminated = false;
};

extern TApplication* Application;

}  // namespace capmon
