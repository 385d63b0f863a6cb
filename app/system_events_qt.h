#pragma once

// The Qt objects behind SystemEvents (private to app/).

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace Tamber_GUI::detail {

class SleepListener : public QObject {
  Q_OBJECT
 public:
  explicit SleepListener(std::function<void(bool)> on_sleep) : on_sleep_(std::move(on_sleep)) {}
  // Connects to logind; false without a system bus or logind.
  bool Connect();

 public slots:
  void PrepareForSleep(bool sleeping) {
    if (on_sleep_) on_sleep_(sleeping);
  }

 private:
  std::function<void(bool)> on_sleep_;
};

}  // namespace Tamber_GUI::detail
