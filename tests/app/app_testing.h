#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/hotkeys/key_source.h"
#include "app/shell.h"

namespace Tamber_App_Testing {

// A key source that starts (or refuses to) and, once started, delivers its
// scripted events from a thread of its own.
class ScriptedKeySource : public Tamber_GUI::Hotkeys::IKeySource {
 public:
  explicit ScriptedKeySource(std::vector<Tamber_GUI::Hotkeys::KeyEvent> events = {}, bool starts = true)
      : events_(std::move(events)), starts_(starts) {}
  ~ScriptedKeySource() override { Stop(); }
  bool Start(Tamber_GUI::Hotkeys::KeySink sink) override {
    if (!starts_) return false;
    thread_ = std::thread([this, sink = std::move(sink)] {
      for (const auto& event : events_) sink(event);
    });
    return true;
  }
  void Stop() override {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::vector<Tamber_GUI::Hotkeys::KeyEvent> events_;
  bool starts_;
  std::thread thread_;
};

// Key events a test hands to a FeedKeySource's thread, one by one.
class KeyFeed {
 public:
  void Push(std::vector<Tamber_GUI::Hotkeys::KeyEvent> events) {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& event : events) queue_.push_back(event);
    changed_.notify_all();
  }
  // Waits until the source's thread has handed every pushed event on.
  void WaitDelivered() {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return queue_.empty() && !busy_; });
  }

 private:
  friend class FeedKeySource;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Tamber_GUI::Hotkeys::KeyEvent> queue_;
  bool busy_ = false;
  bool stop_ = false;
};

class FeedKeySource : public Tamber_GUI::Hotkeys::IKeySource {
 public:
  explicit FeedKeySource(std::shared_ptr<KeyFeed> feed) : feed_(std::move(feed)) {}
  ~FeedKeySource() override { Stop(); }
  bool Start(Tamber_GUI::Hotkeys::KeySink sink) override {
    feed_->stop_ = false;
    thread_ = std::thread([feed = feed_, sink = std::move(sink)] {
      std::unique_lock<std::mutex> guard(feed->lock_);
      for (;;) {
        feed->changed_.wait(guard, [&] { return feed->stop_ || !feed->queue_.empty(); });
        if (feed->stop_) return;
        const auto event = feed->queue_.front();
        feed->queue_.pop_front();
        feed->busy_ = true;
        guard.unlock();
        sink(event);
        guard.lock();
        feed->busy_ = false;
        feed->changed_.notify_all();
      }
    });
    return true;
  }
  void Stop() override {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> guard(feed_->lock_);
      feed_->stop_ = true;
      feed_->changed_.notify_all();
    }
    thread_.join();
  }

 private:
  std::shared_ptr<KeyFeed> feed_;
  std::thread thread_;
};

// Installs key sources for its lifetime: by default one that starts and
// delivers nothing, so no test reads the real keyboards.
class KeySourcesScope {
 public:
  explicit KeySourcesScope(std::vector<Tamber_GUI::Hotkeys::KeySourceFactory> sources = {
                               [] { return std::make_unique<ScriptedKeySource>(); }}) {
    Tamber_GUI::Hotkeys::SetKeySources(std::move(sources));
  }
  ~KeySourcesScope() { Tamber_GUI::Hotkeys::SetKeySources({}); }
};

// Records the addresses it is asked to open; opens nothing.
class RecordingShell : public Tamber_GUI::IShell {
 public:
  RecordingShell() : previous_(Tamber_GUI::SetShell(this)) {}
  ~RecordingShell() override { Tamber_GUI::SetShell(previous_); }
  bool OpenUrl(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;

 private:
  Tamber_GUI::IShell* previous_;
};

}  // namespace Tamber_App_Testing
