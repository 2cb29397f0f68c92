#pragma once

// --record FILE for the program: opens the file before the window does,
// records the board's reports, and tells a failure on the terminal and, while
// the window is up, in a warning box.

#include <memory>
#include <mutex>
#include <string>

#include "record/Recorder.h"

namespace capmon {

class Recording {
 public:
  // Null, with `error` set to the message for the terminal, when the file
  // can not be created (an existing one without `overwrite` included).
  static std::unique_ptr<Recording> Open(const std::string& path, bool overwrite,
                                         std::string& error);
  // Writes the rest of what was read; says on the terminal when that takes
  // long, since only a second signal can cut it short.
  ~Recording();

  ReportTap& Tap() { return *m_recorder; }

  // While on, a failure is shown in a warning box too. Needs the Qt
  // application object until switched off.
  void ShowBoxes(bool on);

 private:
  Recording() = default;
  void Failed(const std::string& message);

  std::string m_name;
  std::mutex m_mutex;
  bool m_boxes = false;
  std::unique_ptr<record::Recorder> m_recorder;  // last: its thread calls Failed
};

}  // namespace capmon
