// Reads the board through hidapi's hidraw backend, the way capmon's HID
// library does, and prints what arrives.
//
//   e2e_hidread --list [--vid V] [--pid P]
//       one line per matching device: path, ids and the three strings
//       hidapi's enumeration gives; exit status 1 when none matches.
//   e2e_hidread --count N [--vid V] [--pid P] [--timeout-ms MS] [--ready FILE]
//       opens the first matching device, creates FILE once it is open (the
//       host side only polls the board while the node is open), then prints
//       the log line of each of N reports, with report id 0 in front as the
//       board's reports carry none. A read that times out is an error.
//
// Ids default to the board's, 0x0cbc and 0x0123.

#include "ReportPattern.h"

#include <hidapi/hidapi.h>

#include <charconv>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

struct Options {
  unsigned short vid = 0x0cbc;
  unsigned short pid = 0x0123;
  bool list = false;
  long count = 0;
  int timeoutMs = 10000;
  std::string ready;
};

[[noreturn]] void usage(const std::string& why) {
  std::cerr << "e2e_hidread: " << why << "\n"
            << "usage: e2e_hidread --list | --count N [--vid V] [--pid P] [--timeout-ms MS]"
               " [--ready FILE]\n";
  std::exit(2);
}

template <typename T>
T number(std::string_view name, std::string_view text, int base = 10) {
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) {
    text.remove_prefix(2);
  }
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) {
    usage("bad number for " + std::string(name) + ": " + std::string(text));
  }
  return value;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--list") {
      o.list = true;
      continue;
    }
    if (i + 1 >= argc) {
      usage("missing value for " + std::string(arg));
    }
    const std::string_view value = argv[++i];
    if (arg == "--vid") {
      o.vid = number<unsigned short>(arg, value, 16);
    } else if (arg == "--pid") {
      o.pid = number<unsigned short>(arg, value, 16);
    } else if (arg == "--count") {
      o.count = number<long>(arg, value);
    } else if (arg == "--timeout-ms") {
      o.timeoutMs = number<int>(arg, value);
    } else if (arg == "--ready") {
      o.ready = value;
    } else {
      usage("unknown option " + std::string(arg));
    }
  }
  if (!o.list && o.count <= 0) {
    usage("give --list or a positive --count");
  }
  return o;
}

std::string utf8(const wchar_t* text) {
  if (text == nullptr) {
    return "(none)";
  }
  std::string out;
  std::mbstate_t state{};
  char buf[MB_LEN_MAX];
  for (; *text != L'\0'; ++text) {
    const std::size_t n = std::wcrtomb(buf, *text, &state);
    if (n == static_cast<std::size_t>(-1)) {
      out += '?';
      state = std::mbstate_t{};
    } else {
      out.append(buf, n);
    }
  }
  return out;
}

std::string hex4(unsigned short v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(v));
  return buf;
}

int list(const Options& o) {
  hid_device_info* devs = hid_enumerate(o.vid, o.pid);
  int found = 0;
  for (const hid_device_info* d = devs; d != nullptr; d = d->next) {
    ++found;
    std::cout << "path=" << d->path << " vid=" << hex4(d->vendor_id)
              << " pid=" << hex4(d->product_id) << " interface=" << d->interface_number << "\n"
              << "  manufacturer=" << utf8(d->manufacturer_string) << "\n"
              << "  product=" << utf8(d->product_string) << "\n"
              << "  serial=" << utf8(d->serial_number) << "\n";
  }
  hid_free_enumeration(devs);
  return found > 0 ? 0 : 1;
}

int read(const Options& o) {
  hid_device* dev = hid_open(o.vid, o.pid, nullptr);
  if (dev == nullptr) {
    std::cerr << "e2e_hidread: cannot open " << hex4(o.vid) << ":" << hex4(o.pid) << ": "
              << utf8(hid_error(nullptr)) << "\n";
    return 1;
  }
  if (!o.ready.empty()) {
    std::ofstream(o.ready) << "open\n";
  }
  // Room for more than a report, so that a longer one shows instead of
  // being cut to the expected size.
  unsigned char buf[65];
  const auto start = std::chrono::steady_clock::now();
  int rc = 0;
  for (long i = 0; i < o.count; ++i) {
    const int n = hid_read_timeout(dev, buf, sizeof buf, o.timeoutMs);
    if (n <= 0) {
      std::cerr << "e2e_hidread: report " << i << ": "
                << (n == 0 ? std::string("timed out") : utf8(hid_error(dev))) << "\n";
      rc = 1;
      break;
    }
    std::cout << e2e::logLine(0, std::span<const unsigned char>(buf, static_cast<std::size_t>(n)))
              << '\n';
  }
  std::cout.flush();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "e2e_hidread: %s after %.3f s\n", rc == 0 ? "done" : "stopped", seconds);
  hid_close(dev);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  // hidapi converts the device strings with mbstowcs, which needs a UTF-8
  // character type to get anything beyond ASCII right.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  if (hid_init() != 0) {
    std::cerr << "e2e_hidread: hid_init failed\n";
    return 1;
  }
  const int rc = o.list ? list(o) : read(o);
  hid_exit();
  return rc;
}
