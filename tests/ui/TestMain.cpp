// The form needs the application object, as in the program.
#include <gtest/gtest.h>

#include "platform/Application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Widget tests need no display (also when ctest lists them at build time).
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  capmon::TApplication app(argc, argv);
  app.Initialize();
  return RUN_ALL_TESTS();
}
