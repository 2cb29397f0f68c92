#include "hidlib/UdevHidSource.h"

#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "hidlib/ReportDescriptor.h"

namespace capmon::hidlib {
namespace {

constexpr unsigned kBusUsb = 0x03;
// The kernel's HID layer's limit of a report descriptor's size.
constexpr std::size_t kMaxDescriptor = 4096;

// hidapi keeps the reason of the last failed open in one unguarded global and
// re-initialises it on every open, so opens from several reader threads must
// not overlap.
std::mutex& HidapiOpenMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string_view OrEmpty(const char* s) { return s ? std::string_view(s) : std::string_view(); }

bool ParseHex(std::string_view text, unsigned long& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
  return ec == std::errc() && ptr == end && !text.empty();
}

// HID_ID is "bus:vendor:product" in hex, e.g. "0003:00000CBC:00000123".
bool ParseHidId(std::string_view id, unsigned long& bus, std::uint16_t& vendor,
                std::uint16_t& product) {
  const std::size_t a = id.find(':');
  const std::size_t b = a == std::string_view::npos ? a : id.find(':', a + 1);
  if (b == std::string_view::npos) return false;
  unsigned long v = 0;
  unsigned long p = 0;
  if (!ParseHex(id.substr(0, a), bus) || !ParseHex(id.substr(a + 1, b - a - 1), v) ||
      !ParseHex(id.substr(b + 1), p) || v > 0xFFFF || p > 0xFFFF)
    return false;
  vendor = static_cast<std::uint16_t>(v);
  product = static_cast<std::uint16_t>(p);
  return true;
}

// The descriptor is binary (zero bytes included), so it is read as a file
// rather than as a udev attribute string. Unreadable -> not numbered, the
// common case.
bool ReadNumberedReports(udev_device* hid) {
  const std::string path =
      std::string(OrEmpty(udev_device_get_syspath(hid))) + "/report_descriptor";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<std::uint8_t, kMaxDescriptor> descriptor{};
  std::size_t size = 0;
  while (size < descriptor.size()) {
    const ssize_t n = ::read(fd, descriptor.data() + size, descriptor.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return UsesNumberedReports(std::span(descriptor.data(), size));
}

class HidapiReader final : public DeviceReader {
 public:
  HidapiReader(hid_device* device, std::string path) : m_device(device), m_path(std::move(path)) {}
  ~HidapiReader() override { hid_close(m_device); }
  HidapiReader(const HidapiReader&) = delete;
  HidapiReader& operator=(const HidapiReader&) = delete;

  ReadResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
    errno = 0;
    const int n =
        hid_read_timeout(m_device, buffer.data(), buffer.size(), static_cast<int>(timeout.count()));
    if (n > 0) return {ReadStatus::Report, static_cast<std::size_t>(n)};
    if (n == 0) return {ReadStatus::Timeout, 0};
    return {Classify(errno), 0};
  }

 private:
  // hidapi answers -1 for every failure: a signal that cut the wait short
  // (EINTR) as well as an unplugged device (EIO, or a hang-up on the node).
  // Only the device's absence ends reading; anything else is tried again,
  // and a remove event from udev settles the cases in between.
  ReadStatus Classify(int error) const {
    if (error == EINTR || error == EAGAIN) return ReadStatus::Transient;
    if (error == ENODEV) return ReadStatus::Gone;
    struct stat node {};
    if (::stat(m_path.c_str(), &node) != 0 && (errno == ENOENT || errno == ENODEV))
      return ReadStatus::Gone;
    return ReadStatus::Transient;
  }

  hid_device* m_device;
  std::string m_path;
};

}  // namespace

UdevHidSource::~UdevHidSource() { Stop(); }

std::optional<DeviceInfo> UdevHidSource::Describe(udev_device* hidraw) {
  const char* node = udev_device_get_devnode(hidraw);
  const char* syspath = udev_device_get_syspath(hidraw);
  udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
  if (node == nullptr || syspath == nullptr || hid == nullptr) return std::nullopt;
  DeviceInfo info;
  unsigned long bus = 0;
  if (!ParseHidId(OrEmpty(udev_device_get_property_value(hid, "HID_ID")), bus, info.vendorId,
                  info.productId))
    return std::nullopt;
  info.key = syspath;
  info.path = node;
  // The kernel's own copies of the strings: HID_NAME is "manufacturer
  // product" and HID_UNIQ is cut at 64 bytes, so a USB device's own string
  // attributes are preferred.
  info.product = OrEmpty(udev_device_get_property_value(hid, "HID_NAME"));
  info.serial = OrEmpty(udev_device_get_property_value(hid, "HID_UNIQ"));
  if (bus == kBusUsb) {
    if (udev_device* usb =
            udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device")) {
      info.manufacturer = OrEmpty(udev_device_get_sysattr_value(usb, "manufacturer"));
      info.product = OrEmpty(udev_device_get_sysattr_value(usb, "product"));
      info.serial = OrEmpty(udev_device_get_sysattr_value(usb, "serial"));
    }
  }
  info.numberedReports = ReadNumberedReports(hid);
  return info;
}

std::optional<std::vector<DeviceInfo>> UdevHidSource::Start(DeviceEvents& events) {
  if (m_udev != nullptr) return std::nullopt;
  m_udev = udev_new();
  if (m_udev != nullptr) {
    // "udev", not "kernel": these events come after udev's rules have set the
    // node's permissions, so the node can be opened as soon as it is seen.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
  }
  m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_monitor == nullptr || m_wake < 0 ||
      udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(m_monitor) < 0) {
    Release();
    return std::nullopt;
  }

  std::vector<DeviceInfo> present;
  udev_enumerate* enumerate = udev_enumerate_new(m_udev);
  if (enumerate == nullptr || udev_enumerate_add_match_subsystem(enumerate, "hidraw") < 0 ||
      udev_enumerate_scan_devices(enumerate) < 0) {
    if (enumerate != nullptr) udev_enumerate_unref(enumerate);
    Release();
    return std::nullopt;
  }
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
    udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
    if (device == nullptr) continue;  // gone since the scan
    if (auto info = Describe(device)) present.push_back(std::move(*info));
    udev_device_unref(device);
  }
  udev_enumerate_unref(enumerate);

  m_events = &events;
  m_thread = std::thread([this] { Watch(); });
  return present;
}

void UdevHidSource::Stop() {
  if (m_thread.joinable()) {
    const std::uint64_t one = 1;
    // An eventfd write of 8 bytes only fails when the counter would overflow,
    // in which case it is readable already.
    [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    m_thread.join();
  }
  Release();
}

void UdevHidSource::Release() {
  if (m_monitor != nullptr) udev_monitor_unref(m_monitor);
  if (m_udev != nullptr) udev_unref(m_udev);
  if (m_wake >= 0) ::close(m_wake);
  m_monitor = nullptr;
  m_udev = nullptr;
  m_wake = -1;
}

void UdevHidSource::Watch() {
  std::array<pollfd, 2> fds{};
  fds[0] = {udev_monitor_get_fd(m_monitor), POLLIN, 0};
  fds[1] = {m_wake, POLLIN, 0};
  for (;;) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0 || (fds[0].revents & POLLNVAL) != 0) return;
    if ((fds[0].revents & POLLERR) != 0) {
      // Usually an overrun of the socket's buffer: the events are lost, the
      // socket still works once its error is taken.
      int error = 0;
      socklen_t length = sizeof error;
      ::getsockopt(fds[0].fd, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    if ((fds[0].revents & POLLIN) != 0) Drain();
  }
}

void UdevHidSource::Drain() {
  // The socket does not block: NULL means nothing more (or a message that
  // was not for us).
  while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
    const std::string_view action = OrEmpty(udev_device_get_action(device));
    if (action == "add") {
      if (auto info = Describe(device)) m_events->OnAdded(*info);
    } else if (action == "remove") {
      if (const char* syspath = udev_device_get_syspath(device)) m_events->OnRemoved(syspath);
    }
    udev_device_unref(device);
  }
}

std::unique_ptr<DeviceReader> UdevHidSource::Open(const DeviceInfo& device, OpenError& error) {
  std::lock_guard lock(HidapiOpenMutex());
  hid_device* opened = hid_open_path(device.path.c_str());
  if (opened == nullptr) {
    const bool denied =
        ::access(device.path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM);
    error = denied ? OpenError::PermissionDenied : OpenError::Other;
    return nullptr;
  }
  error = OpenError::None;
  return std::make_unique<HidapiReader>(opened, device.path);
}

}  // namespace capmon::hidlib
