// capmon as a user runs it (the real form, the real HID library), plus a
// window onto what the user would see, for end-to-end tests: every 100 ms the
// state is written to STATE_DIR/state; commands dropped into STATE_DIR/cmd
// ("dump", "close-modal", "quit") are carried out.
//
// Usage: capmon_e2e_probe STATE_DIR [Qt options]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "hidlib/HidLibrary.h"
#include "platform/Application.h"
#include "ui/Unit1.h"

namespace capmon {
namespace {

// QSaveFile writes to a temporary file and renames it on commit, so a test polling the path reads
// either the old text or the new, not half of one. If opening fails, the previous file stays as it
// was.
void WriteFile(const QString& path, const QString& text) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(text.toUtf8());
  file.commit();
}

class Probe {
 public:
  // The lambda holds this, which is sound because the timer is a member and stops firing when the
  // probe is destroyed. Ticks need a running event loop; a modal box's nested loop serves them
  // too, which lets close-modal work while the box is open.
  Probe(QString dir, TForm1& form) : m_dir(std::move(dir)), m_form(form) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_timer.start(100);
  }

 private:
  void Tick() {
    QFile cmd(m_dir + "/cmd");
    if (cmd.open(QIODevice::ReadOnly)) {
      const QString command = QString::fromUtf8(cmd.readAll()).trimmed();
      cmd.close();
      // Removed before it runs, so that a later tick doesn't carry out the same command again.
      cmd.remove();
      Run(command);
    }
    // Written after the command, so the state from this tick already shows its effect.
    WriteState();
  }

  void Run(const QString& command) {
    if (command == "dump") {
      Dump();
    } else if (command == "close-modal") {
      // With no modal widget, or one that isn't a message box, the cast gives null and nothing
      // happens.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    } else if (command == "quit") {
      m_form.close();
    }
    // Unknown commands count as well. A test can wait for this number to rise; after a dump, that
    // means both dump files have already been attempted.
    ++m_commands;
  }

  void Dump() {
    QString memo;
    const qsizetype lines = m_form.Memo1->LineCount();
    for (qsizetype i = 0; i < lines; ++i) memo += m_form.Memo1->Line(i) + '\n';
    WriteFile(m_dir + "/memo.txt", memo);
    QString series;
    for (int s = 0; s < m_form.Chart1->SeriesCount(); ++s) {
      const TFastLineSeries* one = m_form.Chart1->Series(s);
      // One text line per series, values separated by spaces and printed without decimals, such as
      // "4660 255". An empty series still gets its line, so line numbers match series indexes.
      for (std::size_t i = 0; i < one->Count(); ++i) {
        if (i) series += ' ';
        series += QString::number(one->YValue(i), 'f', 0);
      }
      series += '\n';
    }
    WriteFile(m_dir + "/series.txt", series);
  }

  void WriteState() {
    QString state;
    QTextStream out(&state);
    out << "memo_lines=" << m_form.Memo1->LineCount() << '\n';
    out << "series=";
    for (int s = 0; s < m_form.Chart1->SeriesCount(); ++s) {
      out << (s ? " " : "") << m_form.Chart1->Series(s)->Count();
    }
    out << '\n';
    out << "alabel=" << m_form.ALabel->text() << '\n';
    out << "blabel=" << m_form.BLabel->text() << '\n';
    out << "clabel=" << m_form.CLabel->text() << '\n';
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    out << "modal=" << (box ? 1 : 0) << '\n';
    out << "modal_text=" << (box ? box->text() : QString()) << '\n';
    out << "commands=" << m_commands << '\n';
    out.flush();
    WriteFile(m_dir + "/state", state);
  }

  QString m_dir;
  // Not owned; the form must outlive the probe.
  TForm1& m_form;
  QTimer m_timer;
  int m_commands = 0;
};

int ProbeMain(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s STATE_DIR [Qt options]\n", argv[0]);
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(dir);
  // Declared before the application and the probe, so it is destroyed after both.
  HidLibrary library(&PostMessage);
  TApplication app(argc, argv);
  app.Initialize();
  TForm1* Form1 = nullptr;
  // Must come before the probe, which dereferences the pointer set here.
  app.CreateForm(Form1, library);
  Probe probe(dir, *Form1);
  return app.Run();
}

}  // namespace
}  // namespace capmon

int main(int argc, char** argv) { return capmon::ProbeMain(argc, argv); }
