/*
 * Looks at the environment and the command line before Qt starts, to report a lacking display and
 * to settle the runtime folder. The two tasks are independent and keep no state here. For the
 * folder, a path is built from the temporary directory and the user's name, created or verified,
 * and exported only once it has passed.
 */
#include "ui/Session.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace capmon {

namespace {

// Closes the descriptor on every return path of MakePrivateDir; not copyable, since two owners
// would close it twice.
class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

std::string UserName() {
  // Qt names its fallback after the user; the uid serves when there is no
  // name to be had.
  if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name[0] != '\0') {
    // Copied into the returned string, as getpwuid's record may be overwritten by a later call.
    return pw->pw_name;
  }
  return std::to_string(::geteuid());
}

}  // namespace

std::string NoDisplayMessage(const std::vector<std::string>& args) {
  if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM")) return {};
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view name = args[i];
    if (!name.starts_with('-')) continue;
    // Both "-platform" and "--platform=xcb" come down to "platform" here.
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    name = name.substr(0, name.find('='));
    if (name == "platform" || name == "display") return {};
  }
  return "no display (DISPLAY is not set): start capmon from a desktop session, or on a "
         "virtual display: xvfb-run -a capmon";
}

bool MakePrivateDir(const std::string& path) {
  if (path.empty()) return false;
  // EEXIST proves only that something has this name, perhaps a file or a link; the checks below
  // decide.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // Checked and narrowed through one descriptor of the folder itself, so a
  // link or a swap in between is never followed.
  const Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.get() < 0) return false;
  struct stat st {};
  if (::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    return false;
  }
  // The mask includes the setuid, setgid and sticky bits, so 01700 is reset too.
  if ((st.st_mode & 07777) != 0700 && ::fchmod(dir.get(), 0700) != 0) return false;
  return true;
}

void ChooseRuntimeDir() {
  const char* current = std::getenv("XDG_RUNTIME_DIR");
  if (current != nullptr && current[0] != '\0') return;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string path = base + "/runtime-" + UserName();
  if (MakePrivateDir(path)) ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
}

}  // namespace capmon
