#pragma once

// What capmon needs from the user's session before Qt starts: a display, and
// a private folder for Qt's runtime files.

#include <string>
#include <vector>

namespace capmon {

// Qt's own message without a display is an abort with a list of plugins.
// Answers a plain message when nothing names a display or a platform (the
// -platform and -display options, QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY),
// and an empty one otherwise.
std::string NoDisplayMessage(const std::vector<std::string>& args);

// Makes `path` a folder that only this user may enter: created with mode 0700
// when missing; an existing one must be a real folder (not a link) owned by
// this user, and is narrowed to 0700. Answers whether `path` is now such a
// folder.
bool MakePrivateDir(const std::string& path);

// Qt keeps per-user runtime files in XDG_RUNTIME_DIR. Outside a login session
// (ssh, su, a container, xvfb-run) it is unset, and Qt then falls back to
// <temp>/runtime-<user> with a warning on every start. When it is unset or
// empty, this sets it to that same folder, <TMPDIR or /tmp>/runtime-<user>,
// made private. Leaves it unset when that fails, so that Qt reports the
// problem itself. Call before the application object exists.
void ChooseRuntimeDir();

}  // namespace capmon
