#pragma once

namespace capmon {

// The whole program: options, application object, form, message loop.
int CapmonMain(int argc, char** argv);

}  // namespace capmon
