#pragma once

#include <functional>

namespace Tamber_Platform {

// Runs `action` when the calling thread ends (for the main thread: at process
// exit), in the reverse order of registration. Returns a token for
// CancelAtThreadExit. Used by the named-mutex implementations to leave a
// mutex abandoned when its owning thread ends without releasing it.
using ThreadExitToken = unsigned long long;
ThreadExitToken AtThreadExit(std::function<void()> action);

// Forgets an action registered by the calling thread (no effect when the
// token is unknown or belongs to another thread).
void CancelAtThreadExit(ThreadExitToken token);

}  // namespace Tamber_Platform
