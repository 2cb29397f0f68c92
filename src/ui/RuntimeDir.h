#pragma once

// Qt keeps per-user runtime files in XDG_RUNTIME_DIR. Outside a login session
// (ssh, su, a container, xvfb-run) it is unset, and Qt then falls back to
// <temp>/runtime-<user> with a warning on every start. capmon picks that same
// folder itself, quietly, when it can make it private.

#include <string>

namespace capmon {

// Makes `path` a folder that only this user may enter: created with mode 0700
// when missing; an existing one must be a real folder (not a link) owned by
// this user, and is narrowed to 0700. Answers whether `path` is now such a
// folder.
bool MakePrivateDir(const std::string& path);

// When XDG_RUNTIME_DIR is unset or empty, sets it to <TMPDIR or /tmp>/
// runtime-<user>, made private. Leaves it unset when that fails, so that Qt
// reports the problem itself. Call before the application object exists.
void ChooseRuntimeDir();

}  // namespace capmon
