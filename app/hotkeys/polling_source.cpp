#include "app/hotkeys/polling_source.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace Tamber_GUI::Hotkeys {

PollingKeySource::PollingKeySource() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PollingKeySource::~PollingKeySource() {
  // Derived classes stop in their own destructors (Close is theirs); this is
  // the last line of defence for the thread.
  if (thread_.joinable()) {
    const uint64_t one = 1;
    static_cast<void>(write(wake_fd_, &one, sizeof one));
    thread_.join();
  }
  if (wake_fd_ >= 0) close(wake_fd_);
}

bool PollingKeySource::Start(KeySink sink) {
  if (thread_.joinable() || wake_fd_ < 0 || !sink) return false;
  std::vector<int> fds = Open();
  if (fds.empty()) return false;
  thread_ = std::thread([this, fds = std::move(fds), sink = std::move(sink)]() mutable { Run(std::move(fds), std::move(sink)); });
  return true;
}

void PollingKeySource::Stop() {
  if (!thread_.joinable()) return;
  const uint64_t one = 1;
  static_cast<void>(write(wake_fd_, &one, sizeof one));
  thread_.join();
  uint64_t count = 0;
  static_cast<void>(read(wake_fd_, &count, sizeof count));
  Close();
}

void PollingKeySource::Run(std::vector<int> fds, KeySink sink) {
  std::vector<pollfd> waits;
  waits.push_back({wake_fd_, POLLIN, 0});
  for (int fd : fds) waits.push_back({fd, POLLIN, 0});
  for (;;) {
    const int ready = poll(waits.data(), waits.size(), -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[0].revents) return;
    for (size_t i = 1; i < waits.size(); ++i) {
      if (waits[i].revents & POLLIN) Read(waits[i].fd, sink);
      // A device that went away (unplugged keyboard) is no longer waited on.
      if (waits[i].revents & (POLLERR | POLLHUP | POLLNVAL)) waits[i].fd = -1;
    }
  }
}

}  // namespace Tamber_GUI::Hotkeys
