#pragma once

// A posted window message travelling through Qt's event queue.

#include <QEvent>
#include <cstdint>

namespace capmon {

class MessageEvent : public QEvent {
 public:
  MessageEvent(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam)
      : QEvent(EventType()), Msg(msg), WParam(wParam), LParam(lParam) {}

  static QEvent::Type EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  const std::uint32_t Msg;
  const std::uint32_t WParam;
  const std::uint32_t LParam;
};

}  // namespace capmon
