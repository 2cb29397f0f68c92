/*
 * Builds the main window and routes device output to its labels, memo and chart. Construction
 * creates the widgets first and then hooks the application's events and connects the library, so
 * the event hook is installed after its targets exist. Every change of size, from the window or
 * from the splitter, ends in one alignment routine that places the controls from the window size
 * and the stored memo width.
 */
#include "ui/Unit1.h"

#include <QResizeEvent>

#include "platform/Application.h"
#include "ui/AnsiText.h"

namespace capmon {

namespace {

constexpr int kClientWidth = 778;
constexpr int kClientHeight = 345;
constexpr int kToolBarHeight = 68;
constexpr int kStatusBarHeight = 19;
// The splitter's right-hand allowance of 33 pixels includes these 3, so the two constants have to
// change together.
constexpr int kSplitterWidth = 3;
constexpr int kButtonWidth = 65;
constexpr int kPictureCount = 93;
constexpr int kPictureSize = 48;
// Three buttons of 65 pixels plus a gap of 16 put the labels at x = 211.
constexpr int kLabelLeft = 3 * kButtonWidth + 16;
const QColor kBtnFace(0xF0, 0xF0, 0xF0);

// Tahoma at 11 pixels; a similar sans where Tahoma is not installed.
QFont FormFont() {
  QFont font;
  font.setFamilies({"Tahoma", "Liberation Sans", "Arial", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

}  // namespace

TForm1::TForm1(cUSBInterface& library, QWidget* parent) : QWidget(parent), m_library(library) {
  CreateComponents();
  FormCreate(this);
}

TForm1::~TForm1() = default;

void TForm1::CreateComponents() {
  setWindowTitle("Form1");
  setFont(FormFont());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBtnFace);
  pal.setColor(QPalette::Button, kBtnFace);
  setPalette(pal);
  setAutoFillBackground(true);
  // The form is still hidden, so Qt holds the resize event back until it is shown; AlignControls
  // therefore does not run before the controls exist.
  resize(kClientWidth, kClientHeight);

  // Has to precede the tool buttons, since AddToolButton takes their icons from it.
  ImageList1 = std::make_unique<TImageList>(kPictureCount, kPictureSize, kPictureSize);

  ToolBar1 = new QWidget(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setFocusPolicy(Qt::NoFocus);
  Clear = AddToolButton("Clear", 0, 0);
  connect(Clear, &QToolButton::clicked, this, [this] { ClearClick(Clear); });
  ToolButton2 = AddToolButton("ToolButton2", 1, kButtonWidth);
  ToolButton3 = AddToolButton("ToolButton3", 2, 2 * kButtonWidth);

  // The labels stand in the tool bar's free area, where they can be read.
  ALabel = AddLabel("ALabel", 8);
  BLabel = AddLabel("BLabel", 27);
  CLabel = AddLabel("CLabel", 46);

  Memo1 = new TMemo(this);
  Memo1->setObjectName("Memo1");
  Memo1->setFont(FormFont());
  Memo1->SetText("Memo1");
  Memo1->setFocusPolicy(Qt::StrongFocus);
  m_reportLog = Memo1;

  // The splitter only reports a width; SetMemoWidth stores it and lays out the whole form, so
  // memo, bar and chart move together.
  Splitter1 = new TSplitter(
      Memo1, [this](int width) { SetMemoWidth(width); }, this);
  Splitter1->setObjectName("Splitter1");

  Chart1 = new TChart(this);
  Chart1->setObjectName("Chart1");
  Chart1->setFocusPolicy(Qt::ClickFocus);
  // Holds only until FormCreate sets m_chartAligned; from then on AlignControls gives the chart
  // the space right of the splitter.
  Chart1->setGeometry(384, 87, 344, 250);
  Series1 = Chart1->AddSeries("Series1", QColor(0xFF, 0x00, 0x00));
  Series2 = Chart1->AddSeries("Series2", QColor(0x00, 0x80, 0x00));
  Series3 = Chart1->AddSeries("Series3", QColor(0xFF, 0xFF, 0x00));
  Series4 = Chart1->AddSeries("Series4", QColor(0x00, 0x00, 0xFF));
  Series5 = Chart1->AddSeries("Series5", QColor(0xFF, 0xFF, 0xFF));

  StatusBar1 = new TStatusBar({"56000", "65000", "48000", "54000", "34000", "45000", "61000",
                               "49000", "37000", "19000", "33000"},
                              50, this);
  StatusBar1->setObjectName("StatusBar1");

  setTabOrder(Memo1, Memo1);
  AlignControls();
}

QToolButton* TForm1::AddToolButton(const QString& caption, int picture, int left) {
  auto* button = new QToolButton(ToolBar1);
  button->setObjectName(caption);
  button->setText(caption);
  button->setIcon(QIcon(ImageList1->Picture(picture)));
  button->setIconSize(QSize(kPictureSize, kPictureSize));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);  // flat
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(left, 0, kButtonWidth, kToolBarHeight);
  return button;
}

QLabel* TForm1::AddLabel(const QString& caption, int top) {
  auto* label = new QLabel(ToolBar1);
  label->setObjectName(caption);
  // Device strings are shown as they are, never interpreted as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(caption);
  label->move(kLabelLeft, top);
  label->adjustSize();
  return label;
}

void TForm1::FormCreate(QObject* /*Sender*/) {
  // Skipped once the form is gone: the hook list outlives it.
  Application->HookMainWindow(this, &TForm1::HidEventHook);
  m_library.Connect(Application->Handle());
  m_chartAligned = true;
  AlignControls();
}

void TForm1::ClearClick(QObject* /*Sender*/) {
  // Empties the data but keeps the series themselves, so later values can still be added by index.
  for (int i = 0; i < Chart1->SeriesCount(); ++i) Chart1->Series(i)->Clear();
}

void TForm1::SetMemoWidth(int width) {
  m_memoWidth = width;
  AlignControls();
}

void TForm1::AlignControls() {
  const int w = width();
  const int h = height();
  ToolBar1->setGeometry(0, 0, w, kToolBarHeight);
  StatusBar1->setGeometry(0, h - kStatusBarHeight, w, kStatusBarHeight);
  const int top = kToolBarHeight;
  // At a height of 345 this leaves 345 - 19 - 68 = 258 pixels; a window too low for both bars
  // gives 0 instead of a negative height.
  const int middle = std::max(0, h - kStatusBarHeight - top);
  Memo1->setGeometry(0, top, m_memoWidth, middle);
  // A width of 0 hides the memo, while the splitter stays at the left edge and can be dragged to
  // open it again.
  Memo1->setVisible(m_memoWidth > 0);
  Splitter1->setGeometry(m_memoWidth, top, kSplitterWidth, middle);
  if (m_chartAligned) {
    const int left = m_memoWidth + kSplitterWidth;
    Chart1->setGeometry(left, top, std::max(0, w - left), middle);
  }
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignControls();
}

void TForm1::SetLabelCaption(DeviceLabel label, std::string_view text) {
  const auto i = static_cast<std::size_t>(label);
  // The original bytes are kept beside the converted label text, so LabelCaption returns exactly
  // what was set. The enum value indexes both arrays, so its order must match the labels listed
  // below.
  m_captions[i] = std::string(text);
  QLabel* target = std::array{ALabel, BLabel, CLabel}[i];
  target->setText(FromAnsi(text));
  target->adjustSize();  // the width follows the text
}

std::string TForm1::LabelCaption(DeviceLabel label) const {
  return m_captions[static_cast<std::size_t>(label)];
}

void TForm1::AppendMemoLine(std::string_view line) {
  // Lines are dropped when no log is set.
  if (m_reportLog != nullptr) m_reportLog->AppendLine(line);
}

// The index counts from 0, as in ClearClick, and must name an existing series.
void TForm1::AppendSeriesValue(int index, double y) { Chart1->Series(index)->AddY(y); }

void TForm1::ShowWarning(std::string_view text) { Application->MessageBox(FromAnsi(text)); }

}  // namespace capmon
