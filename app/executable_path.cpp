/*
 * Answers the executable's path from an override kept under a lock, or else from the
 * /proc/self/exe link.
 */
#include "app/executable_path.h"

#include <mutex>
#include <system_error>

namespace Orlo_Utility {
namespace {

std::mutex g_lock;
std::filesystem::path g_override;

}  // namespace

std::filesystem::path GetExecutablePath() {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_override.empty()) return g_override;
  }
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // A failed link read answers an empty path.
  return error ? std::filesystem::path() : self;
}

void SetExecutablePath(const std::filesystem::path& path) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_override = path;
}

}  // namespace Orlo_Utility
