// The application's modal message box.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScreen>

#include "PlatformFixture.h"

namespace capmon::test {
namespace {

struct KeyCase {
  const char* name;
  int key;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxKeys : public PlatformFixture, public testing::WithParamInterface<KeyCase> {};

TEST_P(MessageBoxKeys, ShowsThePlainTextCentredAndTheKeyPressesOk) {
  // The form is shown in a corner, so a box centred over it would be off.
  form->show();
  QApplication::setActiveWindow(form);
  // The tags must appear literally; with Qt's automatic format detection this would be taken for
  // rich text.
  const QString text = QStringLiteral("The <b>USB</b> interface board is not correct");
  bool inspected = false;
  QTimer poll;
  // MessageBox blocks until the box closes, so the checks run from a timer that fires inside its
  // event loop.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QMessageBox* box = OpenBox();
    // The timer keeps firing, before the box is up and after the checks; the flag makes sure the
    // key is sent once.
    if (box == nullptr || inspected) return;
    inspected = true;
    EXPECT_EQ(box->windowTitle(), app->Title());
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    // A failure leaves the lambda before front() is called and before the key is sent; the
    // watchdog then closes the box.
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(box->isModal());
    const QPoint screenCentre = box->screen()->availableGeometry().center();
    EXPECT_LE((box->frameGeometry().center() - screenCentre).manhattanLength(), 2)
        << "box at " << box->frameGeometry().x() << "," << box->frameGeometry().y();
    PressKey(*box, GetParam().key);
  });
  poll.start(5);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  // Without this, a key that does nothing would leave the call below blocked for good.
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    ADD_FAILURE() << "the key did not close the box";
    if (QMessageBox* box = OpenBox()) box->done(0);
  });
  watchdog.start(10000);

  // Escape gives IDOK too, although it is not an accepting key.
  EXPECT_EQ(app->MessageBox(text), IDOK);

  // Otherwise the test could pass with none of the timer's checks run.
  EXPECT_TRUE(inspected);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxKeys,
                         testing::Values(KeyCase{"Return", Qt::Key_Return},
                                         KeyCase{"Enter", Qt::Key_Enter},
                                         KeyCase{"Escape", Qt::Key_Escape}),
                         CaseName());

}  // namespace
}  // namespace capmon::test
