// The form behind the real application window: messages posted to it reach
// the device link through the hook list, also from inside the warning box.

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "FakeUsbInterface.h"
#include "device/BoardIdentity.h"
#include "platform/Application.h"
#include "ui/Unit1.h"

namespace capmon {
namespace {

constexpr DeviceHandle kBoard = 7;

class Wiring : public testing::Test {
 protected:
  void SetUp() override {
    // The IDs are the right ones and only the product name is wrong, which is what brings up the
    // warning. Tests that want no box replace the name before posting.
    lib.devices[kBoard] = {BOARD_VENDOR_ID, BOARD_PRODUCT_ID, "Wrong Board", "SN-1", "V", {}};
    lib.getHandleAnswer = kBoard;
    for (std::uint8_t i = 1; i <= 3; ++i) {
      // Parentheses give 17 bytes of value i; braces would make a two-byte list.
      lib.devices[kBoard].reports.push_back(std::vector<std::uint8_t>(17, i));
    }
    form = std::make_unique<TForm1>(lib);
    form->show();
  }

  // Only queues the message; the hook sees it once an event loop runs.
  void Post(std::uint32_t code) {
    ASSERT_TRUE(PostMessage(Application->Handle(), WM_DEVICE_EVENT, code, kBoard));
  }

  // Declared before the form so that it is destroyed after it.
  test::FakeUsbInterface lib;
  std::unique_ptr<TForm1> form;
};

TEST_F(Wiring, ReportsKeepFlowingWhileTheWarningIsOpen) {
  QString boxText;
  qsizetype linesWhileOpen = -1;
  std::size_t pointsWhileOpen = 0;
  // Set last, after the box is accepted. If no box is found, the ASSERT leaves the lambda and the
  // wait below runs out after 5 seconds.
  bool done = false;
  // Runs inside the box's own loop.
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    boxText = box->text();
    Post(HID_DATA_READY);
    Post(HID_DATA_READY);
    Post(HID_DATA_READY);
    // The second timer lets the box's loop handle the three posts, and the counts are taken before
    // accept. box is captured by value because the outer lambda has returned by then.
    QTimer::singleShot(50, [&, box] {
      linesWhileOpen = form->Memo1->LineCount();
      pointsWhileOpen = form->Series1->Count();
      box->accept();
      done = true;
    });
  });
  Post(HID_ATTACHED);
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  EXPECT_EQ(boxText, "The USB interface board is not correct");
  // The starting line plus three reports.
  EXPECT_EQ(linesWhileOpen, 4);
  EXPECT_EQ(pointsWhileOpen, 3u);
  EXPECT_EQ(form->Memo1->Line(3), "03 > 03 03 03 03 03 03 03 03 03 03 03 03 03 03 03 03");
  EXPECT_EQ(form->ALabel->text(), "Wrong Board");
}

TEST_F(Wiring, PostedMessagesAreHandledInOrder) {
  lib.devices[kBoard].productName = std::string(BOARD_PRODUCT_NAME);
  for (std::uint32_t code :
       {HID_ATTACHED, HID_CHANGED, HID_DATA_READY, HID_DATA_READY, HID_DETACHED, HID_DATA_READY}) {
    Post(code);
  }
  // The last message is the third report, so once it is counted the earlier ones have been handled
  // too.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->Series1->Count() == 3; }, 5000));
  EXPECT_EQ(form->ALabel->text(), "Good Bye ..");
  EXPECT_EQ(form->BLabel->text(), "SN-1");
  EXPECT_EQ(form->Memo1->LineCount(), 4);
  const std::vector<std::string> names = lib.CallNames();
  // Each Read follows a vendor and product query. The one such pair without a Read falls where
  // HID_DETACHED comes, and the report after it is still read.
  const std::vector<std::string> expected{
      "Connect",         "GetVendorID",   "GetProductID", "GetHandle",     "GetProductName",
      "GetSerialNumber", "GetVendorName", "GetHandle",    "SetReadNotify", "GetVendorID",
      "GetProductID",    "Read",          "GetVendorID",  "GetProductID",  "Read",
      "GetVendorID",     "GetProductID",  "GetVendorID",  "GetProductID",  "Read"};
  EXPECT_EQ(names, expected);
}

TEST_F(Wiring, CodesOutsideTheEventsChangeNothing) {
  for (std::uint32_t code : {0u, 5u}) Post(code);
  // Nothing observable should happen, so there is no condition to wait for, only a fixed time.
  QTest::qWait(50);
  EXPECT_EQ(form->Memo1->LineCount(), 1);
  EXPECT_EQ(form->ALabel->text(), "ALabel");
  for (const auto& c : lib.calls) EXPECT_EQ(c.name, "Connect");
}

}  // namespace
}  // namespace capmon
