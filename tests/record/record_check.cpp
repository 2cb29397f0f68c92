// Checks a recording of the simulated board as a user's script would read it:
// the header, the attach row, then one row per report with every counter
// value once, in order, from report 0, and channel values that match the
// report's bytes.
//
// Usage: record_check FILE HZ MIN_REPORTS
// Exit 0 and a summary when it holds; 1 and the first fault otherwise.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Fault(std::size_t line, const std::string& what) {
  std::cerr << "record_check: line " << line << ": " << what << "\n";
  return 1;
}

std::vector<std::string> Split(const std::string& row) {
  std::vector<std::string> fields;
  std::stringstream in(row);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  // getline gives no last field after a trailing comma: "a,b," yields only a and b. The empty
  // third field is added here so that the field count stays true.
  if (!row.empty() && row.back() == ',') fields.emplace_back();
  return fields;
}

// Accepts only pairs of upper-case digits. An empty string succeeds with no bytes, so the caller
// has to check the length itself.
bool ParseHex(const std::string& hex, std::vector<unsigned>& bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const std::string pair = hex.substr(i, 2);
    // Checked before stoul, which would throw on "GG" and would accept a sign or leading space, as
    // in "+1".
    if (pair.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
    bytes.push_back(static_cast<unsigned>(std::stoul(pair, nullptr, 16)));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: record_check FILE HZ MIN_REPORTS\n";
    // Wrong usage has its own status, apart from the 1 of a failed check.
    return 2;
  }
  const double hz = std::atof(argv[2]);
  const unsigned long minReports = std::strtoul(argv[3], nullptr, 10);
  std::ifstream in(argv[1], std::ios::binary);
  // On an empty or unopened file this seek fails, and the stream test below catches it. The last
  // byte must be a newline, because getline would hand over a cut-off last row as if it were
  // whole.
  in.seekg(-1, std::ios::end);
  if (!in || in.get() != '\n') return Fault(0, "empty, or the last row is cut short");
  in.seekg(0);
  std::string row;
  std::size_t line = 0;
  std::getline(in, row);
  ++line;
  if (row != "time_s,series1,series2,series3,series4,series5,report")
    return Fault(line, "header is '" + row + "'");
  std::getline(in, row);
  ++line;
  if (row != "# attached Glimmerton Cap. Sensor SIM-0001")
    return Fault(line, "expected the attach row, got '" + row + "'");

  // Both the number of reports read so far and the index of the one expected next.
  unsigned long reports = 0;
  std::vector<unsigned> bytes;
  double lastTime = 0;
  while (std::getline(in, row)) {
    ++line;
    if (row.starts_with("#")) return Fault(line, "unexpected comment '" + row + "'");
    const std::vector<std::string> f = Split(row);
    // From here on f[0] to f[6] exist; the 17-byte check below does the same for the byte indexes.
    if (f.size() != 7) return Fault(line, "not 7 fields: '" + row + "'");
    if (!ParseHex(f[6], bytes) || bytes.size() != 17) return Fault(line, "report '" + f[6] + "'");
    const unsigned counter = bytes[1] * 256 + bytes[2];
    // The counter has 16 bits, high byte first, so it wraps: report 65536 must carry 0 again.
    if (counter != reports % 65536)
      return Fault(line, "counter " + std::to_string(counter) + ", expected " +
                             std::to_string(reports % 65536));
    // series1 is bytes 11-12, series2..5 bytes 3-4 .. 9-10.
    const std::size_t high[] = {11, 3, 5, 7, 9};
    // Compared as text, so a value with a leading zero or a space is a fault too. For s = 0 the
    // bytes are 11 and 12.
    for (std::size_t s = 0; s < 5; ++s) {
      const unsigned value = bytes[high[s]] * 256 + bytes[high[s] + 1];
      if (f[1 + s] != std::to_string(value))
        return Fault(line, "series" + std::to_string(s + 1) + " is " + f[1 + s] +
                               ", the report says " + std::to_string(value));
    }
    // The point and six decimals make 7 characters: "1.500000" has size 8 with the point at 1.
    const std::size_t dot = f[0].find('.');
    if (dot == std::string::npos || f[0].size() - dot != 7)
      return Fault(line, "time '" + f[0] + "'");
    const double t = std::atof(f[0].c_str());
    if (reports == 0 && f[0] != "0.000000") return Fault(line, "first time is " + f[0]);
    // Equal times pass, since two reports can fall within one microsecond.
    if (t < lastTime) return Fault(line, "time goes back");
    // The simulated board sends report n at n / HZ.
    if (std::fabs(t - static_cast<double>(reports) / hz) > 2e-6)
      return Fault(line, "time " + f[0] + " for report " + std::to_string(reports));
    lastTime = t;
    ++reports;
  }
  if (reports < minReports)
    return Fault(line, std::to_string(reports) + " reports, expected at least " +
                           std::to_string(minReports));
  std::cout << "record_check: " << reports << " reports, every counter value once, in order, over "
            << lastTime << " s\n";
  return 0;
}
