#pragma once

#include <thread>
#include <vector>

#include "app/hotkeys/key_source.h"

namespace Tamber_GUI::Hotkeys {

// A key source that waits on file descriptors in a thread of its own and is
// woken to stop through an event descriptor.
class PollingKeySource : public IKeySource {
 public:
  PollingKeySource();
  ~PollingKeySource() override;

  bool Start(KeySink sink) override;
  void Stop() override;

 protected:
  // Opens what the source reads and answers the descriptors to wait on;
  // empty when nothing can be observed. Runs on the caller of Start.
  virtual std::vector<int> Open() = 0;
  // Reads what is ready on `fd` and hands key events to `sink`. Runs on the
  // source's thread.
  virtual void Read(int fd, const KeySink& sink) = 0;
  // Releases what Open opened (after the thread has ended).
  virtual void Close() = 0;

 private:
  void Run(std::vector<int> fds, KeySink sink);

  int wake_fd_ = -1;
  std::thread thread_;
};

}  // namespace Tamber_GUI::Hotkeys
