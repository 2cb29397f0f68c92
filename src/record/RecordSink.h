#pragma once

// Where a recording's bytes go: a file, standard output, or a test's fake.
// Used from one thread at a time. Qt-free.

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace capmon::record {

class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // Writes all of `bytes`: 0, or the errno of the failure with `written`
  // telling how many made it before it.
  virtual int Write(std::string_view bytes, std::size_t& written) = 0;
  // Takes back the last `count` bytes written (a row cut by a failing write);
  // false when the sink can not (a pipe).
  virtual bool DropLast(std::size_t count) = 0;
  // 0, or the errno of a failure that only closing reveals.
  virtual int Close() = 0;
  // For messages: the file's name, or "standard output".
  virtual std::string Name() const = 0;
};

// "-" is standard output (left open); anything else is a file created for
// the recording. An existing file is refused with EEXIST unless `overwrite`.
struct OpenedSink {
  std::unique_ptr<RecordSink> sink;  // null on failure
  int error = 0;
};
OpenedSink OpenRecordSink(const std::string& path, bool overwrite);

}  // namespace capmon::record
