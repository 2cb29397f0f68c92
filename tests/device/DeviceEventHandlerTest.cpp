/*
 * Sends device messages to a DeviceEventHandler wired to a fake USB library and a recording form,
 * then checks the answer, the library calls and what the form was told. Messages go through the
 * fixture's Send, which also checks that Result is left alone. Two parameterised suites build on
 * the fixture: one for which calls a message leads to, one for the strings shown on attach. The
 * remaining tests follow sequences of messages, because the handler keeps its report buffer from
 * one message to the next, and even takes new messages while a warning is open.
 */
#include "device/DeviceEventHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeUsbInterface.h"
#include "RecordingForm.h"
#include "device/BoardIdentity.h"

namespace capmon {
namespace {

using test::Call;
using test::FakeDevice;
using test::FakeUsbInterface;
using test::RecordingForm;
using test::SeriesAppend;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr DeviceHandle kBoard = 7;
constexpr DeviceHandle kOtherVendor = 8;
constexpr DeviceHandle kOtherProduct = 9;
constexpr DeviceHandle kSecondBoard = 11;
// Put into Result before each message and expected back unchanged; being neither 0 nor 1, it
// exposes a handler that writes a plain false or true.
constexpr std::uint32_t kPreset = 0x5A5A5A5A;

// A device that passes the ID test and has no reports queued. Passing another name gives a board
// that is accepted by its IDs but triggers the name warning.
FakeDevice Board(std::string name = std::string(BOARD_PRODUCT_NAME)) {
  return {BOARD_VENDOR_ID, BOARD_PRODUCT_ID, std::move(name), "SN-0042", "Glimmerton Ltd", {}};
}

class HandlerFixture : public testing::Test {
 protected:
  // Each foreign device shares one ID with the board, so a handler that compared only the vendor
  // or only the product would take one of them for it. The second board has the right IDs and name
  // but its own serial and vendor strings, which show whose strings were read.
  HandlerFixture() {
    lib.devices[kBoard] = Board();
    lib.devices[kOtherVendor] = {0x046D, BOARD_PRODUCT_ID, "Mouse", "1", "Logi", {}};
    lib.devices[kOtherProduct] = {BOARD_VENDOR_ID, 0x0124, "Other", "2", "Glimmerton Ltd", {}};
    lib.devices[kSecondBoard] = {BOARD_VENDOR_ID, BOARD_PRODUCT_ID, std::string(BOARD_PRODUCT_NAME),
                                 "SN-second",     "Second",         {}};
    lib.getHandleAnswer = kBoard;
  }

  bool Send(std::uint32_t msg, std::uint32_t code, std::uint32_t device) {
    TMessage m{msg, code, device, kPreset};
    const bool handled = handler.Handle(m);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns bool.
    EXPECT_EQ(m.Result, kPreset) << "the handler must never write Result";
    return handled;
  }

  FakeUsbInterface lib;
  RecordingForm form;
  // Declared last because it is built from lib and form: members are constructed in order of
  // declaration and destroyed in reverse, so both outlive it.
  DeviceEventHandler handler{lib, form};
};

// Which messages are answered, and which library calls each one makes.
struct RouteCase {
  const char* name;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case name instead of
  // the raw bytes of the struct.
  friend void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }
  std::uint32_t msg;
  std::uint32_t code;
  DeviceHandle device;
  bool handled;
  std::vector<std::string> calls;
};

class Routing : public HandlerFixture, public testing::WithParamInterface<RouteCase> {};

TEST_P(Routing, AnswerAndLibraryCalls) {
  const RouteCase& c = GetParam();
  EXPECT_EQ(Send(c.msg, c.code, c.device), c.handled);
  // Compares the whole list in order, so an extra, missing or swapped call fails. Only names are
  // checked here; the arguments have a test of their own.
  EXPECT_EQ(lib.CallNames(), c.calls);
}

// The calls that tell the board from other devices. The product is asked for only when the vendor
// matches, so a foreign vendor leaves just the first call.
const std::vector<std::string> kBoardTest{"GetVendorID", "GetProductID"};

// An attach, detach or data message counts as handled even when it comes from a foreign device;
// only other messages and unknown codes return false, and those make no library call. The changed
// code skips the ID test and goes straight to GetHandle.
INSTANTIATE_TEST_SUITE_P(
    Messages, Routing,
    testing::Values(
        RouteCase{"OtherMessage", 0x0010, HID_ATTACHED, kBoard, false, {}},
        RouteCase{"NeighbourMessage", WM_DEVICE_EVENT + 1, HID_DATA_READY, kBoard, false, {}},
        RouteCase{"Code0", WM_DEVICE_EVENT, 0, kBoard, false, {}},
        RouteCase{"Code5", WM_DEVICE_EVENT, 5, kBoard, false, {}},
        RouteCase{"CodeAllBits", WM_DEVICE_EVENT, 0xFFFFFFFF, kBoard, false, {}},
        RouteCase{"AttachBoard",
                  WM_DEVICE_EVENT,
                  HID_ATTACHED,
                  kBoard,
                  true,
                  {"GetVendorID", "GetProductID", "GetHandle", "GetProductName", "GetSerialNumber",
                   "GetVendorName"}},
        RouteCase{"AttachOtherVendor",
                  WM_DEVICE_EVENT,
                  HID_ATTACHED,
                  kOtherVendor,
                  true,
                  {"GetVendorID"}},
        RouteCase{"AttachOtherProduct", WM_DEVICE_EVENT, HID_ATTACHED, kOtherProduct, true,
                  kBoardTest},
        RouteCase{
            "AttachUnknownHandle", WM_DEVICE_EVENT, HID_ATTACHED, 1234, true, {"GetVendorID"}},
        RouteCase{"DetachBoard", WM_DEVICE_EVENT, HID_DETACHED, kBoard, true, kBoardTest},
        RouteCase{"DetachOtherVendor",
                  WM_DEVICE_EVENT,
                  HID_DETACHED,
                  kOtherVendor,
                  true,
                  {"GetVendorID"}},
        RouteCase{"ChangedIgnoresLParam",
                  WM_DEVICE_EVENT,
                  HID_CHANGED,
                  kOtherVendor,
                  true,
                  {"GetHandle", "SetReadNotify"}},
        RouteCase{"DataFromBoard",
                  WM_DEVICE_EVENT,
                  HID_DATA_READY,
                  kBoard,
                  true,
                  {"GetVendorID", "GetProductID", "Read"}},
        RouteCase{"DataFromOtherProduct", WM_DEVICE_EVENT, HID_DATA_READY, kOtherProduct, true,
                  kBoardTest}),
    [](const testing::TestParamInfo<RouteCase>& p) { return std::string(p.param.name); });

// The IDs, the read size and the notify flag are written as numbers, so a changed constant shows
// up here instead of moving both sides of the comparison. The changed message carries device 0,
// yet kBoard is armed, because the handle comes from GetHandle.
TEST_F(HandlerFixture, CallArgumentsFollowTheLibraryContract) {
  static_assert(kTextSizeGiven == 255, "the library is told 255 bytes");
  lib.getHandleAnswer = kBoard;
  Send(WM_DEVICE_EVENT, HID_ATTACHED, kBoard);
  Send(WM_DEVICE_EVENT, HID_CHANGED, 0);
  Send(WM_DEVICE_EVENT, HID_DATA_READY, kBoard);
  EXPECT_THAT(
      lib.calls,
      ElementsAre(Call{"GetVendorID", {kBoard}}, Call{"GetProductID", {kBoard}},
                  Call{"GetHandle", {3260, 291}}, Call{"GetProductName", {kBoard, kTextSizeGiven}},
                  Call{"GetSerialNumber", {kBoard, kTextSizeGiven}},
                  Call{"GetVendorName", {kBoard, kTextSizeGiven}}, Call{"GetHandle", {3260, 291}},
                  Call{"SetReadNotify", {kBoard, 0xFFFFFFFF}}, Call{"GetVendorID", {kBoard}},
                  Call{"GetProductID", {kBoard}}, Call{"Read", {kBoard, 68}}));
}

// A zero handle is passed on to SetReadNotify as it is; the handler does not skip the call.
TEST_F(HandlerFixture, ChangedWithNoBoardStillArmsWhatGetHandleGave) {
  lib.getHandleAnswer = 0;
  EXPECT_TRUE(Send(WM_DEVICE_EVENT, HID_CHANGED, kBoard));
  EXPECT_EQ(lib.calls.back(), (Call{"SetReadNotify", {0, kLongTrue}}));
}

// Compares with a fresh form, so the form's initial captions and memo lines need not be repeated
// here. HID_CHANGED is left out because it ignores the device in the message.
TEST_F(HandlerFixture, NonBoardEventsChangeNothingVisible) {
  for (std::uint32_t code : {HID_ATTACHED, HID_DETACHED, HID_DATA_READY}) {
    for (DeviceHandle d : {kOtherVendor, kOtherProduct}) Send(WM_DEVICE_EVENT, code, d);
  }
  RecordingForm untouched;
  EXPECT_EQ(form.captions, untouched.captions);
  EXPECT_EQ(form.memoLines, untouched.memoLines);
  EXPECT_THAT(form.appends, IsEmpty());
  EXPECT_THAT(form.warnings, IsEmpty());
}

// The product name decides the warning; captions always show what was read.
struct NameCase {
  const char* name;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
  // nullopt means the library leaves the buffer untouched, while an empty string still writes the
  // terminating zero; the two lead to different captions. `captions` holds product, serial and
  // vendor, in that order.
  std::optional<std::string> product;
  std::optional<std::string> serial;
  std::optional<std::string> vendor;
  std::array<std::string, 3> captions;
  bool warns;
  // The board GetHandle names: with two attached, not always the one that
  // was just attached.
  DeviceHandle named = kBoard;
};

class Strings : public HandlerFixture, public testing::WithParamInterface<NameCase> {};

// The attach message names kBoard throughout; `named` decides which device the strings come from.
// ElementsAre with one element also rules out a second warning.
TEST_P(Strings, CaptionsAndWarning) {
  const NameCase& c = GetParam();
  lib.devices[kBoard].productName = c.product;
  lib.devices[kBoard].serialNumber = c.serial;
  lib.devices[kBoard].vendorName = c.vendor;
  lib.getHandleAnswer = c.named;
  EXPECT_TRUE(Send(WM_DEVICE_EVENT, HID_ATTACHED, kBoard));
  EXPECT_EQ(form.captions, c.captions);
  if (c.warns) {
    EXPECT_THAT(form.warnings, ElementsAre(std::string(kWrongBoardWarning)));
  } else {
    EXPECT_THAT(form.warnings, IsEmpty());
  }
}

const std::string kName(BOARD_PRODUCT_NAME);
const std::string kLong(300, 'x');

// The name must match exactly: another case, an extra space or a missing end each warn. The three
// strings are read one after another through the same buffer, so with the serial untouched the
// name appears twice. A told size of 255 normally includes the terminator, which leaves 254
// characters of an overlong string.
INSTANTIATE_TEST_SUITE_P(
    Names, Strings,
    testing::Values(
        NameCase{
            "Exact", kName, "SN-1", "Glimmerton Ltd", {kName, "SN-1", "Glimmerton Ltd"}, false},
        NameCase{"OtherCase",
                 "glimmerton cap. sensor",
                 "SN-1",
                 "V",
                 {"glimmerton cap. sensor", "SN-1", "V"},
                 true},
        NameCase{"TrailingSpace", kName + " ", "SN-1", "V", {kName + " ", "SN-1", "V"}, true},
        NameCase{"LeadingSpace", " " + kName, "SN-1", "V", {" " + kName, "SN-1", "V"}, true},
        NameCase{"Empty", "", "", "", {"", "", ""}, true},
        NameCase{"Prefix", kName.substr(0, 21), "S", "V", {kName.substr(0, 21), "S", "V"}, true},
        NameCase{"NonAscii",
                 "Glimmerton Cap. Sens\xF6r",
                 "S\xE9",
                 "V",
                 {"Glimmerton Cap. Sens\xF6r", "S\xE9", "V"},
                 true},
        NameCase{"OverLong",
                 kLong,
                 kLong,
                 kLong,
                 {kLong.substr(0, 254), kLong.substr(0, 254), kLong.substr(0, 254)},
                 true},
        // A string the library does not write shows what the buffer already held.
        NameCase{"AllUntouched", std::nullopt, std::nullopt, std::nullopt, {"", "", ""}, true},
        NameCase{"SerialUntouched", kName, std::nullopt, "V", {kName, kName, "V"}, false},
        NameCase{"VendorUntouched", kName, "SN-9", std::nullopt, {kName, "SN-9", "SN-9"}, false},
        // Shorter strings overwrite only their own bytes plus the zero.
        NameCase{"ShorterAfterLonger", kName, "ab", std::nullopt, {kName, "ab", "ab"}, false},
        // The strings are those of the board GetHandle names, and so is the
        // product name the warning looks at.
        NameCase{"SecondBoardNamedByGetHandle",
                 "Wrong Board",
                 "SN-first",
                 "First",
                 {kName, "SN-second", "Second"},
                 false,
                 kSecondBoard}),
    [](const testing::TestParamInfo<NameCase>& p) { return std::string(p.param.name); });

// Here the fake writes 255 characters and does not count the terminator within the told size. The
// caption must still end after 255, one more than in the OverLong case, and not run on into
// whatever follows.
TEST_F(HandlerFixture, TextFillingTheWholeToldSizeStopsThere) {
  lib.sizeExcludesTerminator = true;
  lib.devices[kBoard].productName = kLong;
  Send(WM_DEVICE_EVENT, HID_ATTACHED, kBoard);
  EXPECT_EQ(form.captions[0], kLong.substr(0, kTextSizeGiven));
}

TEST_F(HandlerFixture, ChangedArmsTheBoardGetHandleNames) {
  lib.getHandleAnswer = kSecondBoard;
  Send(WM_DEVICE_EVENT, HID_CHANGED, kBoard);
  EXPECT_EQ(lib.calls.back(), (Call{"SetReadNotify", {kSecondBoard, kLongTrue}}));
}

// Detaching a foreign device first must leave all three captions alone. The board's own detach
// then replaces only the first one.
TEST_F(HandlerFixture, DetachOfBoardSaysGoodByeAndKeepsTheOtherLabels) {
  Send(WM_DEVICE_EVENT, HID_ATTACHED, kBoard);
  Send(WM_DEVICE_EVENT, HID_DETACHED, kOtherProduct);
  EXPECT_EQ(form.captions, (std::array<std::string, 3>{kName, "SN-0042", "Glimmerton Ltd"}));
  Send(WM_DEVICE_EVENT, HID_DETACHED, kBoard);
  EXPECT_EQ(form.captions,
            (std::array<std::string, 3>{"Good Bye ..", "SN-0042", "Glimmerton Ltd"}));
}

// The first byte stands before the ">" and the other 16 after it. Values are big-endian pairs
// starting at byte 3: 12 34 gives 0x1234 = 4660 for series 1, and 00 FF gives 255 for series 2.
// The fifth pair, FF FF, goes to series 0, which is therefore appended last; the four bytes after
// it are logged but not plotted.
TEST_F(HandlerFixture, ReportsAreLoggedAndPlottedInSeriesOrder) {
  lib.devices[kBoard].reports = {{0x00, 0x10, 0x2A, 0x12, 0x34, 0x00, 0xFF, 0xAB, 0xCD, 0x01, 0x00,
                                  0xFF, 0xFF, 0x07, 0x80, 0x9C, 0x5E}};
  Send(WM_DEVICE_EVENT, HID_DATA_READY, kBoard);
  EXPECT_THAT(form.memoLines,
              ElementsAre("Memo1", "00 > 10 2A 12 34 00 FF AB CD 01 00 FF FF 07 80 9C 5E"));
  EXPECT_THAT(form.appends,
              ElementsAre(SeriesAppend{1, 4660}, SeriesAppend{2, 255}, SeriesAppend{3, 43981},
                          SeriesAppend{4, 256}, SeriesAppend{0, 65535}));
}

TEST_F(HandlerFixture, ShortMissingAndOverlongReportsReuseOrCutTheBuffer) {
  std::vector<std::uint8_t> overlong(100, 0xEE);
  lib.devices[kBoard].reports = {
      {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
       0x10, 0x11},
      {0xA0, 0xA1, 0xA2},  // shorter than 17 bytes: the rest keeps the previous report
      {},                  // empty: the whole buffer keeps the previous report
      overlong};
  // Five messages for four queued reports, so the last read finds nothing. Each message still logs
  // a line and appends five values from whatever the buffer holds, hence the 25 appends below.
  for (int i = 0; i < 5; ++i) Send(WM_DEVICE_EVENT, HID_DATA_READY, kBoard);
  EXPECT_THAT(form.memoLines,
              ElementsAre("Memo1", "01 > 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11",
                          "A0 > A1 A2 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11",
                          "A0 > A1 A2 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11",
                          "EE > EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE",
                          // nothing queued: the last report is logged again
                          "EE > EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE"));
  EXPECT_EQ(form.appends.size(), 25u);
}

// The report buffer starts out zeroed, and a message without a queued report is logged and plotted
// like any other.
TEST_F(HandlerFixture, FirstReportBeforeAnyDataIsAllZero) {
  Send(WM_DEVICE_EVENT, HID_DATA_READY, kBoard);
  EXPECT_EQ(form.memoLines.back(), "00 > 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_THAT(form.appends, ElementsAre(SeriesAppend{1, 0}, SeriesAppend{2, 0}, SeriesAppend{3, 0},
                                        SeriesAppend{4, 0}, SeriesAppend{0, 0}));
}

TEST_F(HandlerFixture, EventsKeepFlowingWhileTheWarningIsOpen) {
  lib.devices[kBoard] = Board("Wrong Board");
  lib.devices[kBoard].reports = {std::vector<std::uint8_t>(17, 0x01)};
  std::vector<std::string> seenInside;
  // Runs inside the outer attach call, while the warning is open, so Handle is entered again
  // before it has returned. The memo is copied here to show that the report was logged before the
  // box closed, not held back until afterwards.
  form.whileWarningOpen = [&] {
    EXPECT_TRUE(Send(WM_DEVICE_EVENT, HID_DATA_READY, kBoard));
    EXPECT_TRUE(Send(WM_DEVICE_EVENT, HID_DETACHED, kBoard));
    seenInside = form.memoLines;
  };
  EXPECT_TRUE(Send(WM_DEVICE_EVENT, HID_ATTACHED, kBoard));
  EXPECT_THAT(seenInside,
              ElementsAre("Memo1", "01 > 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01"));
  EXPECT_EQ(form.appends.size(), 5u);
  // The nested detach wins: the outer call does not write ALabel after the box.
  EXPECT_EQ(form.captions[0], "Good Bye ..");
  EXPECT_THAT(form.warnings, ElementsAre(std::string(kWrongBoardWarning)));
}

}  // namespace
}  // namespace capmon
