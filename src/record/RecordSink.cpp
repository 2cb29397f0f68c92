#include "record/RecordSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace capmon::record {
namespace {

class FdSink final : public RecordSink {
 public:
  FdSink(int fd, std::string name, bool owned)
      : m_fd(fd), m_name(std::move(name)), m_owned(owned) {}
  ~FdSink() override { Close(); }

  int Write(std::string_view bytes, std::size_t& written) override {
    written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(m_fd, bytes.data() + written, bytes.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return n < 0 ? errno : EIO;
      }
    }
    return 0;
  }

  bool DropLast(std::size_t count) override {
    // The offset after a write is the file's end, also in append mode.
    const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
    const auto drop = static_cast<off_t>(count);
    if (end < drop) return false;
    return ::ftruncate(m_fd, end - drop) == 0 && ::lseek(m_fd, end - drop, SEEK_SET) >= 0;
  }

  int Close() override {
    if (m_fd < 0) return 0;
    const int fd = std::exchange(m_fd, -1);
    if (!m_owned) return 0;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

  std::string Name() const override { return m_name; }

 private:
  int m_fd;
  std::string m_name;
  bool m_owned;
};

}  // namespace

OpenedSink OpenRecordSink(const std::string& path, bool overwrite) {
  if (path == "-") return {std::make_unique<FdSink>(STDOUT_FILENO, "standard output", false), 0};
  // O_EXCL: the refusal and the creation are one step, so a file that
  // appears in between is refused too, and a symbolic link is never followed.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return {nullptr, errno};
  return {std::make_unique<FdSink>(fd, path, true), 0};
}

}  // namespace capmon::record
