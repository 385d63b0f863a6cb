#include "platform/thread_exit.h"

#include <vector>

namespace Tamber_Platform {
namespace {

// Set once the thread's list is gone, for a release that comes from another
// thread-local object's destructor after it.
thread_local bool t_list_gone = false;

struct HeldList {
  std::vector<std::weak_ptr<ThreadHeld>> held;

  ~HeldList() {
    while (!held.empty()) {
      std::shared_ptr<ThreadHeld> last = held.back().lock();
      held.pop_back();
      if (last) last->LetGoAtThreadExit();
    }
    t_list_gone = true;
  }
};

HeldList& List() {
  thread_local HeldList list;
  return list;
}

bool Same(const std::weak_ptr<ThreadHeld>& a, const std::shared_ptr<ThreadHeld>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

void HoldUntilThreadExit(const std::shared_ptr<ThreadHeld>& held) {
  if (!t_list_gone && held) List().held.push_back(held);
}

void LetGoBeforeThreadExit(const std::shared_ptr<ThreadHeld>& held) {
  if (t_list_gone || !held) return;
  std::vector<std::weak_ptr<ThreadHeld>>& list = List().held;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (Same(*it, held)) {
      list.erase(std::next(it).base());
      return;
    }
  }
}

}  // namespace Tamber_Platform
