/*
 * Checks the start-up environment helpers: the message for a missing display, and the choice and
 * creation of a private runtime folder. Two of the helpers read process-wide environment
 * variables, so a test that changes those first creates SavedEnv objects, whose destructors put
 * the old values back. Folder tests work inside a TempFolder that is deleted with its contents. A
 * test that also points TMPDIR into that folder has to build it before changing the variable,
 * because the folder's own location comes from there.
 */
#include "ui/Session.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace capmon {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp fills in the X's in the caller's buffer and returns a pointer to it, so the pattern
    // must be writable and m_path copies the result.
    std::string pattern = (fs::temp_directory_path() / "capmon-runtime-XXXXXX").string();
    m_path = ::mkdtemp(pattern.data());
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor. Symbolic
  // links are deleted without being followed, so a link to "/" in here costs only the link.
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
  }
  const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

// Restores an environment variable when the test ends.
class SavedEnv {
 public:
  // Copies the value, since the pointer from getenv can go stale at the next setenv. An unset
  // variable leaves m_value without a value, which the destructor tells apart from one set to "".
  explicit SavedEnv(const char* name) : m_name(name) {
    if (const char* v = std::getenv(name)) m_value = v;
  }
  ~SavedEnv() {
    if (m_value) {
      ::setenv(m_name, m_value->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }

 private:
  const char* m_name;
  std::optional<std::string> m_value;
};

struct DisplayCase {
  const char* name;
  const char* envName;  // the one variable set, or nullptr
  std::vector<std::string> args;
  bool saysNoDisplay;
  friend void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }
};

class NoDisplay : public testing::TestWithParam<DisplayCase> {};

TEST_P(NoDisplay, OnlyWhenNothingNamesADisplayOrAPlatform) {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  // Held by pointer because a growing vector of SavedEnv would copy and destroy its elements, and
  // each destructor would restore its variable in the middle of the test.
  std::vector<std::unique_ptr<SavedEnv>> saved;
  for (const char* name : names) {
    saved.push_back(std::make_unique<SavedEnv>(name));
    ::unsetenv(name);
  }
  const DisplayCase& c = GetParam();
  if (c.envName != nullptr) ::setenv(c.envName, "x", 1);
  std::vector<std::string> args{"capmon"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const std::string message = NoDisplayMessage(args);
  if (c.saysNoDisplay) {
    EXPECT_NE(message.find("xvfb-run"), std::string::npos) << message;
  } else {
    EXPECT_EQ(message, "");
  }
}

// Qt options count in both spellings, "-platform offscreen" and "--platform=offscreen". In the
// last case "platform" has no dash and is the value of -style, so the message is still expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoDisplay,
    testing::Values(DisplayCase{"Nothing", nullptr, {"--simulate"}, true},
                    DisplayCase{"X11", "DISPLAY", {}, false},
                    DisplayCase{"Wayland", "WAYLAND_DISPLAY", {}, false},
                    DisplayCase{"PlatformVariable", "QT_QPA_PLATFORM", {}, false},
                    DisplayCase{"PlatformOption", nullptr, {"-platform", "offscreen"}, false},
                    DisplayCase{"PlatformOptionInline", nullptr, {"--platform=offscreen"}, false},
                    DisplayCase{"DisplayOption", nullptr, {"-display", ":3"}, false},
                    DisplayCase{"OptionValueIsNoOption", nullptr, {"-style", "platform"}, true}),
    [](const testing::TestParamInfo<DisplayCase>& c) { return std::string(c.param.name); });

TEST(NoDisplay, EmptyVariableCountsAsUnset) {
  const SavedEnv display("DISPLAY");
  const SavedEnv wayland("WAYLAND_DISPLAY");
  const SavedEnv platform("QT_QPA_PLATFORM");
  ::setenv("DISPLAY", "", 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("QT_QPA_PLATFORM");
  EXPECT_NE(NoDisplayMessage({"capmon"}), "");
}

// lstat describes a link itself, not its target. The mask drops the file type and keeps the
// permission, set-id and sticky bits, so 0700 also means that no special bit is set.
unsigned Mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

struct DirCase {
  const char* name;
  std::function<void(const fs::path&)> prepare;  // makes what is at the path beforehand
  bool accepted;
  friend void PrintTo(const DirCase& c, std::ostream* os) { *os << c.name; }
};

class PrivateDir : public testing::TestWithParam<DirCase> {};

TEST_P(PrivateDir, AcceptsOnlyAFolderOfThisUserAndLeavesItPrivate) {
  const TempFolder tmp;
  const fs::path dir = tmp.path() / "runtime";
  GetParam().prepare(dir);
  EXPECT_EQ(MakePrivateDir(dir.string()), GetParam().accepted);
  if (GetParam().accepted) {
    // symlink_status does not follow links, so a link to a folder would fail here.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir)));
    EXPECT_EQ(Mode(dir), 0700u);
  }
}

// OpenToOthers needs chmod because the umask trims the mode given to mkdir: 0777 under umask 022
// becomes 0755. MissingParent deletes the temporary folder itself, so success would mean that
// parents are created too.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateDir,
    testing::Values(DirCase{"Missing", [](const fs::path&) {}, true},
                    DirCase{"AlreadyPrivate", [](const fs::path& p) { ::mkdir(p.c_str(), 0700); },
                            true},
                    DirCase{"OpenToOthers",
                            [](const fs::path& p) {
                              ::mkdir(p.c_str(), 0700);
                              ::chmod(p.c_str(), 0777);
                            },
                            true},
                    DirCase{"PlainFile", [](const fs::path& p) { std::ofstream(p) << "x"; }, false},
                    DirCase{"LinkToAFolder",
                            [](const fs::path& p) {
                              // The target is an ordinary folder of the same user, which leaves
                              // the link as the only ground for refusal.
                              const fs::path target = p.parent_path() / "elsewhere";
                              fs::create_directory(target);
                              fs::create_directory_symlink(target, p);
                            },
                            false},
                    DirCase{"MissingParent",
                            [](const fs::path& p) { fs::remove_all(p.parent_path()); }, false}),
    [](const testing::TestParamInfo<DirCase>& c) { return std::string(c.param.name); });

TEST(PrivateDir, RefusesAFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const TempFolder tmp;
  const fs::path dir = tmp.path() / "runtime";
  // Mode 0700 is already right, so after the chown only the owner can be the reason to refuse.
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(::chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  EXPECT_FALSE(MakePrivateDir(dir.string()));
}

TEST(ChooseRuntimeDir, UnsetPicksAPrivateFolderUnderTmpdir) {
  const SavedEnv runtime("XDG_RUNTIME_DIR");
  const SavedEnv tmpdir("TMPDIR");
  const TempFolder tmp;
  ::setenv("TMPDIR", (tmp.path().string() + "/").c_str(), 1);
  // An empty variable has to act like an unset one. The second pass runs with the first pass's
  // folder still in place.
  for (const bool empty : {false, true}) {
    if (empty) {
      ::setenv("XDG_RUNTIME_DIR", "", 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    ChooseRuntimeDir();
    const char* chosen = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(chosen, nullptr);
    const fs::path path(chosen);
    EXPECT_EQ(path.parent_path(), tmp.path());
    EXPECT_TRUE(path.filename().string().starts_with("runtime-")) << path;
    EXPECT_EQ(Mode(path), 0700u);
  }
}

TEST(ChooseRuntimeDir, KeepsTheSessionsFolder) {
  const SavedEnv runtime("XDG_RUNTIME_DIR");
  ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  ChooseRuntimeDir();
  EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), "/run/user/4242");
}

TEST(ChooseRuntimeDir, LeavesItUnsetWhenTheFolderIsUnsafe) {
  const SavedEnv runtime("XDG_RUNTIME_DIR");
  const SavedEnv tmpdir("TMPDIR");
  const TempFolder tmp;
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  ::unsetenv("XDG_RUNTIME_DIR");
  // Whatever the user's name, every runtime-* there is a link.
  const passwd* pw = ::getpwuid(::geteuid());
  // An account without a passwd entry is named by its number. The name has to match the one
  // ChooseRuntimeDir uses, or the link would not be in its way.
  const std::string name = pw != nullptr ? pw->pw_name : std::to_string(::geteuid());
  fs::create_directory_symlink("/", tmp.path() / ("runtime-" + name));
  ChooseRuntimeDir();
  EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), nullptr);
}

}  // namespace
}  // namespace capmon
