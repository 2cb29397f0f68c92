// Shows a small window and renders it, to prove that a Qt Widgets program
// runs in the guest: under Xvfb (DISPLAY set) or the offscreen platform, as
// the unprivileged user, with only tmpfs home and runtime folders writable.
// Prints the platform, the screen size, the number of font families and the
// rendered size; exits 0 when the window rendered to a non-empty image.
//
// It also blends, fills and draws lines and text into images that end right
// before an inaccessible page, at every width up to 40 pixels: Qt's SIMD
// loops end each row with masked loads and stores, and an emulated CPU that
// faults on their masked-off lanes crashes here rather than, at random, in
// the program under test.

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPolygonF>
#include <QScreen>
#include <QTimer>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>

namespace {

constexpr std::size_t kPage = 4096;

// An image whose last pixel is the last byte before an inaccessible page, so
// that any read or write past a row's end faults at once.
class GuardedImage {
 public:
  GuardedImage(int width, int height, QImage::Format format) {
    const auto bytesPerLine = static_cast<std::size_t>(width) * 4;
    const std::size_t size = bytesPerLine * static_cast<std::size_t>(height);
    const std::size_t pages = (size + kPage - 1) / kPage;
    m_length = (pages + 1) * kPage;
    void* base =
        mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
      std::perror("e2e_qtprobe: mmap");
      std::exit(1);
    }
    m_base = static_cast<uchar*>(base);
    mprotect(m_base + pages * kPage, kPage, PROT_NONE);
    m_image = QImage(m_base + pages * kPage - size, width, height,
                     static_cast<qsizetype>(bytesPerLine), format);
  }
  GuardedImage(const GuardedImage&) = delete;
  GuardedImage& operator=(const GuardedImage&) = delete;
  ~GuardedImage() {
    m_image = QImage();
    munmap(m_base, m_length);
  }
  QImage& image() { return m_image; }

 private:
  uchar* m_base = nullptr;
  std::size_t m_length = 0;
  QImage m_image;
};

// Returns a checksum of the pixels so that the drawing cannot be optimised away.
unsigned drawLikeAChart() {
  unsigned sum = 0;
  for (int width = 1; width <= 40; ++width) {
    for (const int height : {1, 3, 17}) {
      GuardedImage source(width, height, QImage::Format_ARGB32_Premultiplied);
      source.image().fill(QColor(200, 10, 10, 100));
      for (const QImage::Format format :
           {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        GuardedImage target(width, height, format);
        target.image().fill(Qt::white);
        QPainter p(&target.image());
        p.fillRect(target.image().rect(), QColor(10, 20, 30, 128));
        p.drawImage(0, 0, source.image());
        QPolygonF line;
        for (int x = -3; x <= width + 3; ++x) {
          line << QPointF(x, height * ((x * 7919) % 13) / 13.0);
        }
        for (const QColor& c : {QColor(Qt::red), QColor(Qt::green), QColor(0, 0, 255, 128)}) {
          p.setPen(QPen(c, 1));
          p.drawPolyline(line);
        }
        p.setPen(Qt::black);
        p.drawText(target.image().rect(), Qt::AlignLeft, QStringLiteral("00 > 10 2A"));
        p.end();
        sum += static_cast<unsigned>(target.image().pixel(width - 1, height - 1));
      }
    }
  }
  return sum;
}

}  // namespace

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
    const unsigned drawn = drawLikeAChart();
    std::printf("platform=%s screen=%dx%d fonts=%lld image=%dx%d drawn=%08x\n",
                qPrintable(QGuiApplication::platformName()), screen.width(), screen.height(),
                static_cast<long long>(families), image.width(), image.height(), drawn);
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
