#include "platform/platform.h"

#include <atomic>
#include <mutex>

namespace Tamber_Platform {
namespace {

// The installed set. Get() is on every hardware access, so it reads an atomic
// pointer; installing and removing take the lock.
std::mutex g_install_lock;
std::unique_ptr<Services> g_services;
std::atomic<Services*> g_current{nullptr};

}  // namespace

void Install(std::unique_ptr<Services> services) {
  std::lock_guard<std::mutex> lock(g_install_lock);
  std::unique_ptr<Services> previous = std::move(g_services);
  g_services = std::move(services);
  g_current.store(g_services.get(), std::memory_order_release);
  // `previous` is destroyed here, after nobody can reach it through Get().
}

void Uninstall() { Install(nullptr); }

bool IsInstalled() { return g_current.load(std::memory_order_acquire) != nullptr; }

Services& Get() {
  Services* current = g_current.load(std::memory_order_acquire);
  if (current) return *current;
  std::lock_guard<std::mutex> lock(g_install_lock);
  if (!g_services) {
    g_services = MakeNativeServices();
    g_current.store(g_services.get(), std::memory_order_release);
  }
  return *g_services;
}

}  // namespace Tamber_Platform
