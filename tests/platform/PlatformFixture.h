#pragma once

// A fresh application object with a small main form per test, recording
// hooks, and a watcher that answers every modal box that opens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace capmon::test {

class DummyForm : public QWidget {
 public:
  DummyForm() { setGeometry(0, 0, 160, 90); }
  bool refuseClose = false;
  std::vector<std::string>* log = nullptr;

  bool Hook(TMessage& msg) {
    if (log) log->push_back("form " + std::to_string(msg.Msg));
    return false;
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (refuseClose) event->ignore();
  }
};

struct Seen {
  std::string hook;
  TMessage msg;
  bool formVisible = false;
};

struct BoxSeen {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Notes every message box as it is shown, even one that a nested loop ends
// before anyone could answer it.
class BoxRecorder : public QObject {
 public:
  explicit BoxRecorder(std::vector<BoxSeen>& boxes) : m_boxes(boxes) {
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (const auto* box = qobject_cast<QMessageBox*>(watched)) {
        m_boxes.push_back({box->windowTitle(), box->text(), box->icon()});
      }
    }
    return false;
  }

 private:
  std::vector<BoxSeen>& m_boxes;
};

// Sends a key press and release where the user's key would go: the box's
// focus widget, from which an unused key travels up to the box.
inline void PressKey(QWidget& window, int key) {
  QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

// Names a table's cases after their `name` field.
struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

inline QMessageBox* OpenBox() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  return box != nullptr && box->isVisible() ? box : nullptr;
}

class PlatformFixture : public testing::Test {
 protected:
  PlatformFixture() : app(std::make_unique<TApplication>(argc, argv)) {
    app->Initialize();
    app->CreateForm(form);
  }

  // A hook that records what it is offered and answers `answer`.
  void AddRecorder(const std::string& name, bool answer = false) {
    app->HookMainWindow([this, name, answer](TMessage& msg) {
      const QWidget* main = Application != nullptr ? Application->MainForm() : nullptr;
      seen.push_back({name, msg, main != nullptr && main->isVisible()});
      return answer;
    });
  }

  bool Post(std::uint32_t msg, std::uint32_t wParam = 0, std::uint32_t lParam = 0) {
    return PostMessage(app->Handle(), msg, wParam, lParam);
  }

  // From now on, every message box that opens is recorded in `boxes` and,
  // once `ready` says so, answered with Enter.
  void AnswerEveryBox(std::function<bool()> ready = [] { return true; }) {
    boxRecorder = std::make_unique<BoxRecorder>(boxes);
    boxWatcher = std::make_unique<QTimer>();
    QObject::connect(boxWatcher.get(), &QTimer::timeout, [ready] {
      QMessageBox* box = OpenBox();
      if (box != nullptr && ready()) PressKey(*box, Qt::Key_Return);
    });
    boxWatcher->start(5);
  }

  // Run with a watchdog: a test that fails to end the loop fails instead of
  // hanging.
  int RunLoop() {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      ADD_FAILURE() << "the loop did not end";
      QCoreApplication::exit(0);
    });
    watchdog.start(20000);
    return app->Run();
  }

  std::vector<std::string> Hooks() const {
    std::vector<std::string> names;
    for (const Seen& s : seen) names.push_back(s.hook);
    return names;
  }

  int argc = 1;
  char arg0[32] = "capmon_platform_tests";
  char* argv[2] = {arg0, nullptr};
  // Declared before the application: hooks still record during its teardown.
  std::vector<Seen> seen;
  std::vector<TMessage> offered;
  std::vector<BoxSeen> boxes;
  std::vector<std::string> log;
  std::unique_ptr<TApplication> app;
  DummyForm* form = nullptr;
  std::unique_ptr<BoxRecorder> boxRecorder;
  std::unique_ptr<QTimer> boxWatcher;
};

}  // namespace capmon::test
