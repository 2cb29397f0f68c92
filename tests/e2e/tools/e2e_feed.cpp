// Feeds input reports into the gadget's /dev/hidgN: each write is one report
// that the guest's USB host side receives on the board's hidraw node.
//
//   e2e_feed --device /dev/hidg0 --count N [--first K] [--rate HZ]
//            [--from FILE] [--expect FILE] [--timeout-ms MS]
//
// Without --from the reports are ReportPattern's patternReport(K) to
// patternReport(K + N - 1); with it, one report per line of FILE (16 hex
// bytes; blank lines and lines starting with '#' are skipped), at most N when
// --count is given. --rate paces the writes on an absolute schedule (0, the
// default, writes as fast as the host side takes them). --expect writes the
// log line that each report gives once report id 0 is put in front. A write
// that the host side does not take within --timeout-ms (default 10000: the
// host only polls while someone has the hidraw node open) is an error.

#include "ReportPattern.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

struct Options {
  std::string device;
  std::string from;
  std::string expect;
  long long count = -1;
  unsigned long first = 0;
  double rate = 0.0;
  int timeoutMs = 10000;
};

[[noreturn]] void usage(const std::string& why) {
  std::cerr << "e2e_feed: " << why << "\n"
            << "usage: e2e_feed --device PATH --count N [--first K] [--rate HZ] [--from FILE]"
               " [--expect FILE] [--timeout-ms MS]\n";
  std::exit(2);
}

template <typename T>
T number(std::string_view name, std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) {
    usage("bad number for " + std::string(name) + ": " + std::string(text));
  }
  return value;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) {
      usage("missing value for " + std::string(arg));
    }
    const std::string_view value = argv[++i];
    if (arg == "--device") {
      o.device = value;
    } else if (arg == "--count") {
      o.count = number<long long>(arg, value);
    } else if (arg == "--first") {
      o.first = number<unsigned long>(arg, value);
    } else if (arg == "--rate") {
      o.rate = number<double>(arg, value);
    } else if (arg == "--from") {
      o.from = value;
    } else if (arg == "--expect") {
      o.expect = value;
    } else if (arg == "--timeout-ms") {
      o.timeoutMs = number<int>(arg, value);
    } else {
      usage("unknown option " + std::string(arg));
    }
  }
  if (o.device.empty()) {
    usage("--device is required");
  }
  if (o.from.empty() && o.count < 0) {
    usage("--count is required without --from");
  }
  if (o.rate < 0.0 || o.timeoutMs <= 0) {
    usage("--rate and --timeout-ms must be positive");
  }
  return o;
}

std::vector<e2e::Report> reportsOf(const Options& o) {
  std::vector<e2e::Report> reports;
  if (o.from.empty()) {
    for (long long i = 0; i < o.count; ++i) {
      reports.push_back(
          e2e::patternReport(static_cast<std::uint32_t>(o.first + static_cast<unsigned long>(i))));
    }
    return reports;
  }
  std::ifstream in(o.from);
  if (!in) {
    usage("cannot read " + o.from);
  }
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line) &&
         (o.count < 0 || static_cast<long long>(reports.size()) < o.count)) {
    ++lineNo;
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') {
      continue;
    }
    const auto report = e2e::parseReport(line);
    if (!report) {
      usage(o.from + ":" + std::to_string(lineNo) + ": not " + std::to_string(e2e::kReportBytes) +
            " hex bytes");
    }
    reports.push_back(*report);
  }
  return reports;
}

void addNanos(timespec& t, long long nanos) {
  const long long total = t.tv_nsec + nanos;
  t.tv_sec += static_cast<time_t>(total / 1'000'000'000LL);
  t.tv_nsec = static_cast<long>(total % 1'000'000'000LL);
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  const std::vector<e2e::Report> reports = reportsOf(o);

  if (!o.expect.empty()) {
    std::ofstream out(o.expect);
    for (const e2e::Report& r : reports) {
      out << e2e::logLine(0, r) << '\n';
    }
    if (!out.flush()) {
      std::cerr << "e2e_feed: cannot write " << o.expect << "\n";
      return 1;
    }
  }

  const int fd = ::open(o.device.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    std::cerr << "e2e_feed: cannot open " << o.device << ": " << std::strerror(errno) << "\n";
    return 1;
  }

  const long long periodNs = o.rate > 0.0 ? static_cast<long long>(1e9 / o.rate) : 0;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  const auto start = std::chrono::steady_clock::now();
  std::size_t sent = 0;
  for (const e2e::Report& r : reports) {
    if (periodNs > 0) {
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
      }
      addNanos(next, periodNs);
    }
    // The gadget takes a new report only once the host has fetched the last.
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, o.timeoutMs);
    if (ready <= 0) {
      std::cerr << "e2e_feed: report " << sent << " not taken within " << o.timeoutMs
                << " ms (is the hidraw node open on the host side?)\n";
      ::close(fd);
      return 1;
    }
    const ssize_t n = ::write(fd, r.data(), r.size());
    if (n != static_cast<ssize_t>(r.size())) {
      std::cerr << "e2e_feed: write of report " << sent
                << " failed: " << (n < 0 ? std::strerror(errno) : "short write") << "\n";
      ::close(fd);
      return 1;
    }
    ++sent;
  }
  ::close(fd);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "e2e_feed: sent %zu reports in %.3f s (%.0f/s)\n", sent, seconds,
               seconds > 0 ? static_cast<double>(sent) / seconds : 0.0);
  return 0;
}
