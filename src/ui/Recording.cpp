/*
 * Ties a recorder to its output and to the user: Open creates the sink and the recorder, Failed
 * reports write errors, and the destructor finishes the recording. The mutex guards the flag that
 * decides whether a failure also shows a message box.
 */
#include "ui/Recording.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/ApplicationTitle.h"
#include "platform/MessageBox.h"

namespace capmon {

std::unique_ptr<Recording> Recording::Open(const std::string& path, bool overwrite,
                                           std::string& error) {
  record::OpenedSink opened = record::OpenRecordSink(path, overwrite);
  if (!opened.sink) {
    error = opened.error == EEXIST ? path + " exists; give --record-overwrite to replace it"
                                   : "can not create " + path + ": " + std::strerror(opened.error);
    return nullptr;
  }
  std::unique_ptr<Recording> recording(new Recording());
  recording->m_name = opened.sink->Name();
  record::RecorderOptions options;
  // The raw pointer stays valid when the unique_ptr is moved, since the object itself does not
  // move.
  options.onFailure = [r = recording.get()](const std::string& message) { r->Failed(message); };
  try {
    recording->m_recorder = std::make_unique<record::Recorder>(std::move(opened.sink), options);
  } catch (const std::runtime_error& e) {
    error = e.what();
    return nullptr;
  }
  return recording;
}

Recording::~Recording() {
  if (!m_recorder) return;  // its header could not be written
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  // Speaks up only if finishing takes longer than a second, so a quick exit stays silent.
  std::thread notice([&] {
    std::unique_lock lock(mutex);
    if (!done.wait_for(lock, std::chrono::seconds(1), [&] { return finished; })) {
      std::fprintf(stderr,
                   "capmon: writing the rest of the recording to %s (a second Ctrl+C ends at "
                   "once)\n",
                   m_name.c_str());
      std::fflush(stderr);
    }
  });
  m_recorder->Finish();
  {
    std::lock_guard lock(mutex);
    // Set under the lock and tested by the wait, so the notice thread ends promptly even if Finish
    // returned before it began to wait.
    finished = true;
  }
  done.notify_one();
  notice.join();
}

// Failed posts its box under the same lock, so once ShowBoxes(false) returns no further box is
// posted.
void Recording::ShowBoxes(bool on) {
  std::lock_guard lock(m_mutex);
  m_boxes = on;
}

void Recording::Failed(const std::string& message) {
  std::fprintf(stderr, "capmon: %s\n", message.c_str());
  std::fflush(stderr);
  std::lock_guard lock(m_mutex);
  if (!m_boxes) return;
  // Posted while the box flag holds, so the application still exists.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [text = QString::fromStdString(message)] {
        ShowMessageBox(ApplicationTitle(), text, QMessageBox::Warning);
      },
      Qt::QueuedConnection);
}

}  // namespace capmon
