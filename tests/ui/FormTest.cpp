/*
 * Drives the real main form against a fake USB interface and checks what a user would see:
 * geometry, captions, the memo, the chart and the splitter. The fixture prepares one fake device
 * and then builds a new form for each test. Tests act through button clicks, synthetic mouse
 * events, the form's own append methods or device messages given to its hook, then read the
 * widgets back. The splitter and caption tests add a table of cases to the same fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "FakeUsbInterface.h"
#include "device/BoardIdentity.h"
#include "platform/Application.h"
#include "ui/Unit1.h"

// Has to stand in the global namespace, where QRect lives, or GoogleTest's lookup by argument type
// would not find it. A rectangle prints as "0,68 185x258".
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace capmon {
namespace {

class FormFixture : public testing::Test {
 protected:
  // The fake is filled before the form is built, because the constructor already calls into it.
  // Device and handle answer both use 7, the handle that the hook test sends in its messages.
  void SetUp() override {
    lib.devices[7] = {BOARD_VENDOR_ID, BOARD_PRODUCT_ID, std::string(BOARD_PRODUCT_NAME),
                      "SN-1",          "Glimmerton Ltd", {}};
    lib.getHandleAnswer = 7;
    form = std::make_unique<TForm1>(lib);
  }

  // Adds one point to each of the five series but no memo line, so the counts stay equal and the
  // memo is left alone.
  void AppendReport(std::uint8_t value) {
    for (int i = 0; i < 5; ++i) form->AppendSeriesValue(i, value);
  }

  std::vector<std::size_t> Counts() const {
    std::vector<std::size_t> counts;
    for (int i = 0; i < form->Chart1->SeriesCount(); ++i) {
      counts.push_back(form->Chart1->Series(i)->Count());
    }
    return counts;
  }

  // Declared before the form, so it is destroyed after it: the form is built on a reference to
  // this object.
  test::FakeUsbInterface lib;
  std::unique_ptr<TForm1> form;
};

TEST_F(FormFixture, LayoutAtTheDesignSize) {
  struct Row {
    const char* name;
    QWidget* control;
    QRect rect;  // x from, y from, width, height
  };
  // The parts fill the client area without gaps: 68 + 258 + 19 = 345 high and 185 + 3 + 590 = 778
  // wide.
  const Row rows[] = {{"ToolBar1", form->ToolBar1, {0, 0, 778, 68}},
                      {"StatusBar1", form->StatusBar1, {0, 326, 778, 19}},
                      {"Memo1", form->Memo1, {0, 68, 185, 258}},
                      {"Splitter1", form->Splitter1, {185, 68, 3, 258}},
                      {"Chart1", form->Chart1, {188, 68, 590, 258}}};
  EXPECT_EQ(form->size(), QSize(778, 345));
  for (const Row& row : rows) {
    EXPECT_EQ(row.control->objectName(), row.name);
    EXPECT_EQ(row.control->geometry(), row.rect) << row.name;
  }
}

TEST_F(FormFixture, ResizeChangesOnlyTheChartAndTheBarsWidths) {
  form->show();
  // Grows, shrinks, then returns to the design size, which shows that no earlier size leaves a
  // trace.
  for (QSize size : {QSize(1000, 600), QSize(500, 200), QSize(778, 345)}) {
    form->resize(size);
    // The height left between tool bar and status bar: 600 - 68 - 19 = 513 for the first size. The
    // memo keeps its width of 185, so the chart takes the whole change in width.
    const int middle = size.height() - 68 - 19;
    EXPECT_EQ(form->ToolBar1->geometry(), QRect(0, 0, size.width(), 68));
    EXPECT_EQ(form->StatusBar1->geometry(), QRect(0, size.height() - 19, size.width(), 19));
    EXPECT_EQ(form->Memo1->geometry(), QRect(0, 68, 185, middle));
    EXPECT_EQ(form->Chart1->geometry(), QRect(188, 68, size.width() - 188, middle));
    EXPECT_EQ(form->ALabel->pos(), QPoint(211, 8));
  }
}

TEST_F(FormFixture, WindowAndComponentSettings) {
  EXPECT_EQ(form->windowTitle(), "Form1");
  EXPECT_EQ(form->font().pixelSize(), 11);
  EXPECT_EQ(form->font().families().value(0), "Tahoma");
  struct Button {
    QToolButton* button;
    QString caption;
    int left;
  };
  for (const Button& b :
       {Button{form->Clear, "Clear", 0}, Button{form->ToolButton2, "ToolButton2", 65},
        Button{form->ToolButton3, "ToolButton3", 130}}) {
    EXPECT_EQ(b.button->text(), b.caption);
    EXPECT_EQ(b.button->geometry(), QRect(b.left, 0, 65, 68));
    EXPECT_EQ(b.button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(b.button->autoRaise());
    EXPECT_EQ(b.button->iconSize(), QSize(48, 48));
  }
  EXPECT_EQ(form->ImageList1->Count(), 93);
  for (int i = 0; i < 93; ++i) {
    EXPECT_EQ(form->ImageList1->Picture(i).size(), QSize(48, 48));
    EXPECT_FALSE(form->ImageList1->Mask(i).isNull()) << i;
  }
  EXPECT_EQ(form->Memo1->Text(), "Memo1");
  EXPECT_TRUE(form->Memo1->findChildren<QScrollBar*>().isEmpty()) << "no scroll bars";
  EXPECT_EQ(form->Memo1->font(), form->font());
  // The memo is the window's only tab stop.
  for (QWidget* w : form->findChildren<QWidget*>()) {
    // isVisibleTo asks whether the widget would show if the form did; the form is never shown in
    // this test, so isVisible would be false for all of them. The memo's children and
    // grandchildren count as part of the memo.
    if (w->isVisibleTo(form.get()) && (w->focusPolicy() & Qt::TabFocus)) {
      EXPECT_TRUE(w == form->Memo1 || w->parentWidget() == form->Memo1 ||
                  w->parentWidget()->parentWidget() == form->Memo1)
          << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
  }
  // An ASSERT, because the loop below would otherwise index series that do not exist.
  ASSERT_EQ(form->Chart1->SeriesCount(), 5);
  const std::pair<QString, QColor> series[] = {{"Series1", QColor(255, 0, 0)},
                                               {"Series2", QColor(0, 128, 0)},
                                               {"Series3", QColor(255, 255, 0)},
                                               {"Series4", QColor(0, 0, 255)},
                                               {"Series5", QColor(255, 255, 255)}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(form->Chart1->Series(i)->Name(), series[i].first);
    EXPECT_EQ(form->Chart1->Series(i)->Color(), series[i].second);
  }
  // The named members and the chart's list must refer to the same objects, in the same order.
  EXPECT_EQ(form->Chart1->Series(0), form->Series1);
  EXPECT_EQ(form->Chart1->Series(4), form->Series5);
}

TEST_F(FormFixture, StatusBarPanels) {
  const QStringList texts{"56000", "65000", "48000", "54000", "34000", "45000",
                          "61000", "49000", "37000", "19000", "33000"};
  ASSERT_EQ(form->StatusBar1->PanelCount(), 11);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(form->StatusBar1->PanelText(i), texts[i]);
    // Ten panels are 50 wide; the last one has no fixed width and takes what is left, 778 - 500 =
    // 278.
    if (i < 10) {
      EXPECT_EQ(form->StatusBar1->PanelRect(i), QRect(50 * i, 0, 50, 19));
    }
  }
  EXPECT_EQ(form->StatusBar1->PanelRect(10), QRect(500, 0, 278, 19));
  form->show();
  form->resize(900, 345);
  // QRect::right() is x + width - 1, so 899 is the last pixel column of a window 900 wide.
  EXPECT_EQ(form->StatusBar1->PanelRect(10).right(), 899);
  EXPECT_NE(form->StatusBar1->SizeGrip(), nullptr);
}

// Splitter drag from its own position by dx: the memo width on release.
struct SplitCase {
  const char* name;
  // Counted from the point of the press, so the wanted memo width is 185 + dx before the limits
  // apply.
  int dx;
  int memoWidth;
  friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class Splitter : public FormFixture, public testing::WithParamInterface<SplitCase> {};

TEST_P(Splitter, DragSetsTheMemoWidthOnRelease) {
  form->show();
  // The drag relies on real positions on screen, so the window has to be up first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const SplitCase& c = GetParam();
  QWidget* bar = form->Splitter1;
  const QPoint start(1, 100);
  QTest::mousePress(bar, Qt::LeftButton, {}, start);
  // Built by hand so that it says the left button is held down during the move, while no button
  // changed in this event.
  QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(c.dx, 0)),
                   QPointF(bar->mapToGlobal(start + QPoint(c.dx, 0))), Qt::NoButton, Qt::LeftButton,
                   {});
  QApplication::sendEvent(bar, &move);
  // During the drag only a line moves; the layout must stay as it was until the button is
  // released.
  ASSERT_NE(form->Splitter1->DragLine(), nullptr);
  EXPECT_EQ(form->Memo1->width(), 185) << "the memo only changes on release";
  QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(c.dx, 0));
  // A closed memo may be hidden and still report its old width, so hidden counts as 0.
  EXPECT_EQ(form->Memo1->isVisible() ? form->Memo1->width() : 0, c.memoWidth);
  EXPECT_EQ(form->Splitter1->x(), c.memoWidth);
  // The splitter is 3 wide and sits right after the memo, even when the memo is closed.
  EXPECT_EQ(form->Chart1->x(), c.memoWidth + 3);
}

// Both edges are tried from each side. 185 - 154 = 31 is kept, while 185 - 155 = 30 closes the
// memo. 185 + 560 = 745 is just allowed, and 185 + 1000 is held at 778 - 33 = 745.
INSTANTIATE_TEST_SUITE_P(
    Drags, Splitter,
    testing::Values(SplitCase{"Wider", 100, 285}, SplitCase{"Narrower", -100, 85},
                    SplitCase{"To31", -154, 31}, SplitCase{"To30Closes", -155, 0},
                    SplitCase{"PastLeftCloses", -400, 0},
                    SplitCase{"HeldAtClientLess33", 1000, 745},
                    SplitCase{"ExactlyAtLimit", 560, 745}),
    [](const testing::TestParamInfo<SplitCase>& p) { return std::string(p.param.name); });

// The same limits without a window: 30 or less gives 0, and more than the client width less 33
// gives that limit.
TEST(HeldSplitWidth, Limits) {
  EXPECT_EQ(HeldSplitWidth(31, 778), 31);
  EXPECT_EQ(HeldSplitWidth(30, 778), 0);
  EXPECT_EQ(HeldSplitWidth(-5, 778), 0);
  EXPECT_EQ(HeldSplitWidth(745, 778), 745);
  EXPECT_EQ(HeldSplitWidth(746, 778), 745);
}

TEST_F(FormFixture, ClearEmptiesTheSeriesAndNothingElse) {
  form->AppendMemoLine("00 > 01");
  form->SetLabelCaption(DeviceLabel::B, "SN-7");
  AppendReport(1);
  AppendReport(2);
  // Zoomed before the clear, to show further down that clearing drops the points but keeps the
  // view.
  form->Chart1->ZoomTo(QRectF(0, 0, 1, 3));
  EXPECT_THAT(Counts(), testing::Each(2u));
  form->Clear->click();
  EXPECT_THAT(Counts(), testing::Each(0u));
  form->Clear->click();  // a second clear is the same as one
  EXPECT_THAT(Counts(), testing::Each(0u));
  EXPECT_TRUE(form->Chart1->IsZoomed()) << "a zoom stays across a clear";
  AppendReport(9);
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(form->Chart1->Series(i)->Count(), 1u);  // the new point has X = 0
    EXPECT_EQ(form->Chart1->Series(i)->YValue(0), 9);
  }
  // The two lines are the initial "Memo1" and the one appended above.
  EXPECT_EQ(form->Memo1->LineCount(), 2);
  EXPECT_EQ(form->BLabel->text(), "SN-7");
}

TEST_F(FormFixture, OtherToolButtonsDoNothing) {
  AppendReport(3);
  form->AppendMemoLine("line");
  const QString memo = form->Memo1->Text();
  form->ToolButton2->click();
  form->ToolButton3->click();
  EXPECT_THAT(Counts(), testing::Each(1u));
  EXPECT_EQ(form->Memo1->Text(), memo);
}

// Device strings reach the labels as text, byte for byte.
struct CaptionCase {
  const char* name;
  std::string bytes;
  // Kept apart from bytes because the label shows Unicode text, while the device sent single
  // bytes.
  QString shown;
  friend void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }
};

class Captions : public FormFixture, public testing::WithParamInterface<CaptionCase> {};

TEST_P(Captions, ShownAsPlainTextAndReadBackUnchanged) {
  const CaptionCase& c = GetParam();
  form->SetLabelCaption(DeviceLabel::A, c.bytes);
  EXPECT_EQ(form->ALabel->text(), c.shown);
  EXPECT_EQ(form->ALabel->textFormat(), Qt::PlainText);
  // The conversion must lose nothing: the caption read back has to equal the device's bytes, even
  // those with no character assigned.
  EXPECT_EQ(form->LabelCaption(DeviceLabel::A), c.bytes);
  // The width follows the text as written, markup characters included.
  EXPECT_GE(form->ALabel->width(), form->ALabel->fontMetrics().horizontalAdvance(c.shown));
}

// Markup and entities must appear as typed. Bytes are read as Windows-1252, so 0x80 becomes the
// euro sign and 0xE9 an accented e. 0x81 and 0x8D have no character there and keep their own code,
// which lets them be read back.
INSTANTIATE_TEST_SUITE_P(
    Texts, Captions,
    testing::Values(CaptionCase{"Bold", "<b>x</b>", "<b>x</b>"},
                    CaptionCase{"Image", "<img src=\"/etc/passwd\">", "<img src=\"/etc/passwd\">"},
                    CaptionCase{"Entity", "&amp; &lt;", "&amp; &lt;"},
                    CaptionCase{"Latin1", "Caf\xE9", QString::fromUtf8("Caf\xC3\xA9")},
                    CaptionCase{"Euro", "\x80 1", QString::fromUtf8("\xE2\x82\xAC 1")},
                    CaptionCase{"Undefined1252", "\x81\x8D", QString(QChar(0x81)) + QChar(0x8D)},
                    CaptionCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<CaptionCase>& p) { return std::string(p.param.name); });

TEST_F(FormFixture, LabelWidthFollowsTheText) {
  form->SetLabelCaption(DeviceLabel::C, "A much longer vendor name than before");
  const int wide = form->CLabel->width();
  // Shortening the text must shrink the label too, so the width cannot be one that only grows.
  form->SetLabelCaption(DeviceLabel::C, "V");
  EXPECT_LT(form->CLabel->width(), wide);
}

// Follows one device through the hook: the attach message fills the three labels, then a data
// message fetches the report into the memo, InputReport and the series. The hook returns true for
// messages it handled and false for one it leaves alone.
TEST_F(FormFixture, HookDelegatesToTheDeviceLink) {
  TMessage attach{WM_DEVICE_EVENT, HID_ATTACHED, 7, 0};
  EXPECT_TRUE(form->HidEventHook(attach));
  EXPECT_EQ(form->ALabel->text(),
            QString::fromLatin1(BOARD_PRODUCT_NAME.data(), BOARD_PRODUCT_NAME.size()));
  EXPECT_EQ(form->BLabel->text(), "SN-1");
  EXPECT_EQ(form->CLabel->text(), "Glimmerton Ltd");
  // Queued before the data message, which carries the handle but not the bytes.
  lib.devices[7].reports = {{0x00, 0x10, 0x2A, 0x12, 0x34, 0x00, 0xFF, 0xAB, 0xCD, 0x01, 0x00, 0xFF,
                             0xFF, 0x07, 0x80, 0x9C, 0x5E}};
  TMessage data{WM_DEVICE_EVENT, HID_DATA_READY, 7, 0};
  EXPECT_TRUE(form->HidEventHook(data));
  EXPECT_EQ(form->Memo1->Line(1), "00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E");
  EXPECT_EQ(form->InputReport[3], 0x12);
  // Bytes 11-12 are FF FF, so 65535; bytes 3-4 are 12 34, so 0x1234 = 4660.
  EXPECT_EQ(form->Series1->YValue(0), 65535);
  EXPECT_EQ(form->Series2->YValue(0), 4660);
  TMessage other{0x0010, 0, 0, 0};
  EXPECT_FALSE(form->HidEventHook(other));
}

// Nothing but the fixture's SetUp has run here, so the recorded call comes from building the form.
// Connect has to be the first call and carry the application's window handle, the one argument it
// is given.
TEST_F(FormFixture, ConnectsToTheApplicationWindowOnCreate) {
  ASSERT_FALSE(lib.calls.empty());
  EXPECT_EQ(lib.calls.front().name, "Connect");
  EXPECT_EQ(lib.calls.front().args, std::vector<std::uint32_t>{Application->Handle()});
}

}  // namespace
}  // namespace capmon
