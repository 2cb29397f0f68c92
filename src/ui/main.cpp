/*
 * Passes the command line to CapmonMain and returns its result as the exit code.
 */
#include "ui/AppMain.h"

int main(int argc, char** argv) { return capmon::CapmonMain(argc, argv); }
