#include "platform/linux/processes.h"

#include <dirent.h>
#include <errno.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "platform/linux/affinity.h"

namespace Tamber_Platform::Linux {
namespace {

std::string ProcPath(uint32_t pid, const char* leaf) { return "/proc/" + std::to_string(pid) + "/" + leaf; }

// Threads that appear while the mask is being set inherit the mask of the
// thread that made them, which may be one not yet reached: look again until
// a pass finds no thread it has not set, a few passes at most.
constexpr int kPasses = 8;

}  // namespace

std::string ExecutableBaseName(const std::string& target) {
  std::string name = target;
  static const std::string kDeleted = " (deleted)";
  if (name.size() >= kDeleted.size() && name.compare(name.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    name.erase(name.size() - kDeleted.size());
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool Processes::Enumerate(std::vector<uint32_t>& ids, size_t max) {
  ids.clear();
  DIR* dir = opendir("/proc");
  if (!dir) return false;
  errno = 0;
  while (ids.size() < max) {
    dirent* entry = readdir(dir);
    if (!entry) break;
    char* end = nullptr;
    const unsigned long pid = std::strtoul(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && pid > 0 && pid <= 0xFFFFFFFFul) ids.push_back(static_cast<uint32_t>(pid));
  }
  const bool ok = errno == 0;
  closedir(dir);
  return ok;
}

std::optional<std::string> Processes::ImageName(uint32_t pid) {
  char target[4096];
  const ssize_t length = readlink(ProcPath(pid, "exe").c_str(), target, sizeof target - 1);
  if (length < 0) return std::nullopt;  // gone, a kernel thread, or not ours to read
  return ExecutableBaseName(std::string(target, static_cast<size_t>(length)));
}

std::optional<uint64_t> Processes::GetAffinity(uint32_t pid) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(static_cast<pid_t>(pid), sizeof set, &set) != 0) return std::nullopt;
  return SetToMask(set);
}

IProcesses::SetResult Processes::SetAffinity(uint32_t pid, uint64_t mask) {
  if (pid == 0) return SetResult::kNotOpened;
  if (mask == 0) return SetResult::kRefused;
  const cpu_set_t set = MaskToSet(mask);
  std::set<pid_t> done;
  for (int pass = 0; pass < kPasses; ++pass) {
    const std::vector<pid_t> tasks = TasksOf(static_cast<pid_t>(pid));
    bool found_new = false;
    for (pid_t tid : tasks) {
      if (done.count(tid)) continue;
      found_new = true;
      if (sched_setaffinity(tid, sizeof set, &set) == 0) {
        done.insert(tid);
      } else if (errno == EINVAL) {
        return SetResult::kRefused;  // no processor of the mask may be used
      } else if (errno != ESRCH) {
        return SetResult::kNotOpened;  // not ours to change
      }
      // ESRCH: the thread ended meanwhile.
    }
    if (!found_new) break;
  }
  // No thread at all: the process is gone (or was never ours to see).
  return done.empty() ? SetResult::kNotOpened : SetResult::kSet;
}

}  // namespace Tamber_Platform::Linux
