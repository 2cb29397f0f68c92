// Shows a small window and renders it, to prove that a Qt Widgets program
// runs in the guest: under Xvfb (DISPLAY set) or the offscreen platform, as
// the unprivileged user, with only tmpfs home and runtime folders writable.
// Prints the platform, the screen size, the number of font families and the
// rendered size; exits 0 when the window rendered to a non-empty image.

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("capmon end-to-end probe"));
  label.resize(320, 80);
  label.show();

  QTimer::singleShot(200, &app, [&label] {
    const QImage image = label.grab().toImage();
    const QSize screen = QGuiApplication::primaryScreen() != nullptr
                             ? QGuiApplication::primaryScreen()->size()
                             : QSize();
    const auto families = QFontDatabase::families().size();
    std::printf("platform=%s screen=%dx%d fonts=%lld image=%dx%d\n",
                qPrintable(QGuiApplication::platformName()), screen.width(), screen.height(),
                static_cast<long long>(families), image.width(), image.height());
    std::fflush(stdout);
    QCoreApplication::exit(!image.isNull() && image.width() > 0 && families > 0 ? 0 : 1);
  });
  // A probe that hangs would only show up as the guest's timeout.
  QTimer::singleShot(20000, &app, [] {
    std::fprintf(stderr, "e2e_qtprobe: no frame within 20 s\n");
    QCoreApplication::exit(3);
  });
  return QApplication::exec();
}
