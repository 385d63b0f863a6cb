#include "platform/thread_exit.h"

#include <utility>
#include <vector>

namespace Tamber_Platform {
namespace {

struct ExitActions {
  struct Entry {
    ThreadExitToken token;
    std::function<void()> action;
  };
  std::vector<Entry> entries;
  ThreadExitToken next = 1;

  ~ExitActions() {
    while (!entries.empty()) {
      std::function<void()> action = std::move(entries.back().action);
      entries.pop_back();
      if (action) action();
    }
  }
};

ExitActions& Actions() {
  thread_local ExitActions actions;
  return actions;
}

}  // namespace

ThreadExitToken AtThreadExit(std::function<void()> action) {
  ExitActions& actions = Actions();
  ThreadExitToken token = actions.next++;
  actions.entries.push_back({token, std::move(action)});
  return token;
}

void CancelAtThreadExit(ThreadExitToken token) {
  auto& entries = Actions().entries;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->token == token) {
      entries.erase(it);
      return;
    }
  }
}

}  // namespace Tamber_Platform
