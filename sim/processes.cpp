/*
 * Holds the simulated process list behind one mutex, which every method that touches the list
 * takes. The services' operations reach entries through Lookup, whose pointer is used only while
 * the lock is held. A process with can_open false is treated as absent by ImageName, GetAffinity
 * and SetAffinity. A failure armed by FailEnumeration is consumed by the next Enumerate call.
 */
#include "sim/processes.h"

#include <algorithm>

namespace Tamber_Sim {

std::vector<SimProcess> SimProcesses::Desktop() {
  std::vector<SimProcess> list;
  // can_open defaults to true; the first three entries pass false, marking them as protected
  // processes.
  auto add = [&list](uint32_t pid, const char* name, bool can_open = true) {
    SimProcess p;
    p.pid = pid;
    p.name = name;
    p.can_open = can_open;
    list.push_back(p);
  };
  add(4, "System", false);
  add(388, "smss.exe", false);
  add(512, "csrss.exe", false);
  add(716, "winlogon.exe");
  add(1204, "svchost.exe");
  add(3140, "explorer.exe");
  add(4420, "Tamber.exe");
  add(5012, "chrome.exe");
  // Two entries share this name, so FindByName returns the first, pid 5012.
  add(5240, "chrome.exe");
  add(6008, "Game.exe");
  add(6320, "encoder.exe");
  add(7104, "notepad.exe");
  return list;
}

void SimProcesses::Set(std::vector<SimProcess> processes) {
  std::lock_guard<std::mutex> guard(lock_);
  processes_ = std::move(processes);
}

std::vector<SimProcess> SimProcesses::List() const {
  std::lock_guard<std::mutex> guard(lock_);
  return processes_;
}

std::optional<SimProcess> SimProcesses::Find(uint32_t pid) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (const SimProcess& p : processes_)
    if (p.pid == pid) return p;
  return std::nullopt;
}

std::optional<SimProcess> SimProcesses::FindByName(const std::string& name) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (const SimProcess& p : processes_)
    if (p.name == name) return p;
  return std::nullopt;
}

void SimProcesses::End(uint32_t pid) {
  std::lock_guard<std::mutex> guard(lock_);
  // Erase-remove drops every entry with this pid; an unknown pid leaves the list unchanged.
  processes_.erase(std::remove_if(processes_.begin(), processes_.end(), [pid](const SimProcess& p) { return p.pid == pid; }),
                   processes_.end());
}

// Caller holds lock_; Set or End may invalidate the returned pointer.
SimProcess* SimProcesses::Lookup(uint32_t pid) {
  for (SimProcess& p : processes_)
    if (p.pid == pid) return &p;
  return nullptr;
}

bool SimProcesses::Enumerate(std::vector<uint32_t>& ids, size_t max) {
  std::lock_guard<std::mutex> guard(lock_);
  ids.clear();
  // An armed failure caps the list: FailEnumeration(3) with max 100 yields 3 ids and a false
  // return. The flag is then cleared, so the following call succeeds.
  const size_t limit = fail_enumeration_after_ ? std::min(max, *fail_enumeration_after_) : max;
  for (const SimProcess& p : processes_) {
    if (ids.size() >= limit) break;
    ids.push_back(p.pid);
  }
  const bool failed = fail_enumeration_after_.has_value();
  fail_enumeration_after_.reset();
  return !failed;
}

std::optional<std::string> SimProcesses::ImageName(uint32_t pid) {
  std::lock_guard<std::mutex> guard(lock_);
  const SimProcess* p = Lookup(pid);
  if (!p || !p->can_open) return std::nullopt;
  // A process whose name is unreadable still opens, so it yields an empty name rather than none.
  return p->name_readable ? p->name : std::string();
}

std::optional<uint64_t> SimProcesses::GetAffinity(uint32_t pid, uint64_t all) {
  std::lock_guard<std::mutex> guard(lock_);
  const SimProcess* p = Lookup(pid);
  if (!p || !p->can_open) return std::nullopt;
  // Stored affinity 0 means every processor, so the caller's all mask is reported.
  return p->affinity == 0 ? all : p->affinity;
}

Tamber_Platform::IProcesses::SetResult SimProcesses::SetAffinity(uint32_t pid, uint64_t mask, uint64_t all) {
  using Result = Tamber_Platform::IProcesses::SetResult;
  std::lock_guard<std::mutex> guard(lock_);
  SimProcess* p = Lookup(pid);
  if (!p || !p->can_open) return Result::kNotOpened;
  // A mask naming a processor outside all is refused: with all 0xF, mask 0x10 leaves 0x10 & ~0xF =
  // 0x10. affinity_sets counts only successful sets.
  if (p->refuses_affinity || mask == 0 || (mask & ~all) != 0) return Result::kRefused;
  p->affinity = mask;
  ++p->affinity_sets;
  return Result::kSet;
}

}  // namespace Tamber_Sim
