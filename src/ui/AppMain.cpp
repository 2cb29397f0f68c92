#include "ui/AppMain.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "device/BoardIdentity.h"
#include "hidlib/HidLibrary.h"
#include "hidlib/SimulatedBoard.h"
#include "platform/Application.h"
#include "ui/BenchRun.h"
#include "ui/CommandLine.h"
#include "ui/Recording.h"
#include "ui/Session.h"
#include "ui/TerminationSignals.h"
#include "ui/Unit1.h"

#ifndef CAPMON_VERSION
#define CAPMON_VERSION "unknown"
#endif

namespace capmon {

namespace {

std::string ProgramName(const char* argv0) {
  std::string name = argv0 ? argv0 : "capmon";
  const auto slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::unique_ptr<cUSBInterface> MakeLibrary(const CommandLine& options,
                                           std::shared_ptr<std::atomic<std::uint64_t>> sent,
                                           ReportTap* tap) {
  PostMessageFn post = &PostMessage;
  if (sent) {
    post = [sent](WindowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
      if (m == WM_DEVICE_EVENT && wp == HID_DATA_READY) sent->fetch_add(1);
      return PostMessage(w, m, wp, lp);
    };
  }
  if (options.simulate) {
    auto board =
        std::make_unique<SimulatedBoard>(post, SimulatedBoardOptions{options.simulatedHz, 1});
    if (tap) board->SetReportTap(tap, BOARD_VENDOR_ID, BOARD_PRODUCT_ID);
    return board;
  }
  auto library = std::make_unique<HidLibrary>(post);
  if (tap) library->SetReportTap(tap, BOARD_VENDOR_ID, BOARD_PRODUCT_ID);
  return library;
}

// The window shows nothing until a board comes; the terminal says what capmon
// is waiting for, so that silence is not mistaken for a hang.
void SayWhenNoBoard(cUSBInterface& library) {
  if (library.GetHandle(BOARD_VENDOR_ID, BOARD_PRODUCT_ID) != 0) return;
  std::fprintf(stderr, "capmon: waiting for a board %04x:%04x\n", unsigned{BOARD_VENDOR_ID},
               unsigned{BOARD_PRODUCT_ID});
  std::fflush(stderr);
}

}  // namespace

int CapmonMain(int argc, char** argv) {
  const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
  // Options are checked before Qt starts, so --help works without a display.
  const std::vector<std::string> args(argv, argv + argc);
  const CommandLine options = ParseCommandLine(args);
  switch (options.action) {
    case CommandLine::Action::Help:
      std::cout << Usage(program);
      return 0;
    case CommandLine::Action::Version:
      std::cout << program << " " << CAPMON_VERSION << "\n";
      return 0;
    case CommandLine::Action::Error:
      std::cerr << program << ": " << options.error << "\n" << Usage(program);
      return 2;
    case CommandLine::Action::Run:
      break;
  }

  if (const std::string missing = NoDisplayMessage(args); !missing.empty()) {
    std::cerr << program << ": " << missing << "\n";
    return 1;
  }
  if (!InstallTerminationSignals()) {
    std::cerr << program << ": can not catch signals: " << std::strerror(errno) << "\n";
    return 1;
  }
  // Created before the window opens, so that a file that is refused ends the
  // program before it starts; it outlives the library that feeds it.
  std::unique_ptr<Recording> recording;
  if (!options.recordPath.empty()) {
    std::string error;
    recording = Recording::Open(options.recordPath, options.recordOverwrite, error);
    if (!recording) {
      std::cerr << program << ": " << error << "\n";
      return 2;
    }
    // A reader of standard output that goes away, or a file size limit, is a
    // failing write that stops the recording, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
  }

  // Declared before the application so that it outlives the form and the
  // application window; its threads only post, and posts to a window that is
  // gone are dropped.
  const bool bench = options.benchSeconds >= 0;
  const auto sent = bench ? std::make_shared<std::atomic<std::uint64_t>>(0) : nullptr;
  const std::unique_ptr<cUSBInterface> library =
      MakeLibrary(options, sent, recording ? &recording->Tap() : nullptr);

  ChooseRuntimeDir();
  TApplication app(argc, argv);
  app.Initialize();
  TForm1* Form1 = nullptr;
  app.CreateForm(Form1, *library);
  WatchTerminationSignals(Form1, [Form1] { Form1->close(); });
  if (recording) recording->ShowBoxes(true);
  SayWhenNoBoard(*library);
  if (bench) new BenchRun(*Form1, *library, options, sent);  // owned by the form
  const int status = app.Run();
  if (recording) recording->ShowBoxes(false);
  return status;
}

}  // namespace capmon
