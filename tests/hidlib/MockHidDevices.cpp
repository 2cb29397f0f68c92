#include "MockHidDevices.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/IntToHex.h"

namespace capmon::test {
namespace {

constexpr const char* kHostController = "/devices/pci0000:00/0000:00:14.0/usb1/";

// The testbed's root folder, where /dev lives; umockdev hands out a copy.
std::string RootDir(UMockdevTestbed* testbed) {
  gchar* dir = umockdev_testbed_get_root_dir(testbed);
  std::string s = dir;
  g_free(dir);
  return s;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string s;
  for (const std::uint8_t b : bytes) AppendHex(s, b, 2);
  return s;
}

std::string HidName(const MockDevice& d) {
  // The kernel's name of a hid device: bus:vendor:product.instance
  return "0003:" + IntToHex(d.vendorId, 4) + ":" + IntToHex(d.productId, 4) + "." +
         IntToHex(d.hidraw + 1u, 4);
}

// umockdev's device description: parents first, each record a sysfs path,
// its device node (N), udev properties (E), attributes (A, H in hex) and
// links (L).
std::string LowerHex(std::uint16_t value) {
  std::string s = IntToHex(value, 4);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Describe(const MockDevice& d) {
  const std::string usb = d.UsbPath();
  const std::string hid = d.HidPath();
  std::string s;
  s += "P: " + usb + "\n";
  s += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
  // The kernel writes these in lower case, and udev rules match them so.
  s += "A: idVendor=" + LowerHex(d.vendorId) + "\n";
  s += "A: idProduct=" + LowerHex(d.productId) + "\n";
  s += "A: manufacturer=" + d.manufacturer + "\n";
  s += "A: product=" + d.product + "\n";
  s += "A: serial=" + d.serial + "\n";
  s += "\nP: " + usb + "/" + d.port + ":1.0\n";
  s += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=usbhid\nA: bInterfaceNumber=00\n";
  s += "\nP: " + hid + "\n";
  s += "E: SUBSYSTEM=hid\nE: DRIVER=hid-generic\n";
  s += "E: HID_ID=0003:0000" + IntToHex(d.vendorId, 4) + ":0000" + IntToHex(d.productId, 4) + "\n";
  s += "E: HID_NAME=" + d.manufacturer + " " + d.product + "\n";
  s += "E: HID_UNIQ=" + d.serial.substr(0, 63) + "\n";
  s += "H: report_descriptor=" + Hex(d.descriptor) + "\n";
  s += "\nP: " + hid + "/hidraw/hidraw" + std::to_string(d.hidraw) + "\n";
  s += "N: hidraw" + std::to_string(d.hidraw) + "\n";
  s += "E: SUBSYSTEM=hidraw\nE: DEVNAME=" + d.Node() + "\n";
  s += "L: device=../../../" + HidName(d) + "\n";
  return s;
}

// What hidapi asks the node when it opens it: the descriptor's size, then
// the descriptor (a 32-bit size followed by the bytes).
std::string IoctlScript(const MockDevice& d) {
  std::vector<std::uint8_t> size(4);
  const auto n = static_cast<std::uint32_t>(d.descriptor.size());
  for (std::size_t i = 0; i < 4; ++i) size[i] = static_cast<std::uint8_t>(n >> (8 * i));
  std::string s = "@DEV " + d.Node() + "\n";
  s += "HIDIOCGRDESCSIZE 0 " + Hex(size) + "\n";
  s += "HIDIOCGRDESC 0 " + Hex(size) + Hex(d.descriptor) + "\n";
  return s;
}

}  // namespace

std::string MockDevice::UsbPath() const { return kHostController + port; }
std::string MockDevice::HidPath() const {
  return UsbPath() + "/" + port + ":1.0/" + HidName(*this);
}
std::string MockDevice::HidrawPath() const {
  return "/sys" + HidPath() + "/hidraw/hidraw" + std::to_string(hidraw);
}

std::vector<std::uint8_t> UnnumberedDescriptor() {
  return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
          0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0};
}

std::vector<std::uint8_t> NumberedDescriptor() {
  std::vector<std::uint8_t> d = UnnumberedDescriptor();
  d.insert(d.begin() + 7, {0x85, 0x01});
  return d;
}

MockHidDevices::MockHidDevices() {
  // Without the wrapper the testbed would be built, but the libraries would
  // look at the real /sys and /dev: that is an error, not a skip.
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload == nullptr || std::strstr(preload, "libumockdev-preload") == nullptr) {
    ADD_FAILURE() << "run this test under umockdev-wrapper";
    return;
  }
  m_testbed = umockdev_testbed_new();
}

MockHidDevices::~MockHidDevices() {
  if (m_testbed != nullptr) g_object_unref(m_testbed);
}

void MockHidDevices::Plug(const MockDevice& device) {
  ASSERT_TRUE(Ready());
  const std::string path =
      RootDir(m_testbed) + "/hidraw" + std::to_string(device.hidraw) + ".ioctl";
  {
    std::ofstream script(path);
    script << IoctlScript(device);
  }
  GError* error = nullptr;
  ASSERT_TRUE(umockdev_testbed_add_from_string(m_testbed, Describe(device).c_str(), &error))
      << (error ? error->message : "");
  ASSERT_TRUE(umockdev_testbed_load_ioctl(m_testbed, device.Node().c_str(), path.c_str(), &error))
      << (error ? error->message : "");
}

void MockHidDevices::Send(const MockDevice& device, std::span<const std::uint8_t> report) {
  ASSERT_TRUE(Ready());
  const int fd = umockdev_testbed_get_dev_fd(m_testbed, device.Node().c_str());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, report.data(), report.size()), static_cast<ssize_t>(report.size()));
}

void MockHidDevices::SendRemoveEvent(const MockDevice& device) {
  ASSERT_TRUE(Ready());
  umockdev_testbed_uevent(m_testbed, device.HidrawPath().c_str(), "remove");
}

void MockHidDevices::SendAddEvent(const MockDevice& device) {
  ASSERT_TRUE(Ready());
  umockdev_testbed_uevent(m_testbed, device.HidrawPath().c_str(), "add");
}

void MockHidDevices::BreakNode(const MockDevice& device) {
  ASSERT_TRUE(Ready());
  const int fd = umockdev_testbed_get_dev_fd(m_testbed, device.Node().c_str());
  ASSERT_GE(fd, 0);
  // Closing the PTY's device end hangs the node up. The testbed closes this
  // fd again when it is freed, so the number is kept taken by /dev/null
  // instead of being freed for someone else to reuse.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null, 0);
  ASSERT_EQ(::dup2(null, fd), fd);
  ::close(null);
}

void MockHidDevices::DeleteNode(const MockDevice& device) {
  ASSERT_TRUE(Ready());
  const std::string file = RootDir(m_testbed) + device.Node();
  ASSERT_EQ(std::remove(file.c_str()), 0) << file;
}

}  // namespace capmon::test
