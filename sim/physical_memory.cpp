/*
 * Models physical memory as sparse pages of zeroed bytes, created on first write and overlaid by
 * device windows that claim non-overlapping ranges. Read and Write first look for a window
 * covering the start address and pass the access to its device at a window-relative offset.
 * Otherwise they use the pages, so unwritten memory reads as zero. One recursive mutex guards both
 * maps, because Read and Write call Peek8 and Poke8, which lock it again.
 */
#include "sim/physical_memory.h"

#include <stdexcept>

namespace Tamber_Sim {

void PhysicalMemory::MapDevice(uint64_t base, uint64_t size, std::unique_ptr<IMemoryDevice> device) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // For example, base 0xFFFFFFFFFFFFF000 with size 0x2000 wraps and is rejected.
  if (size == 0 || base + size < base) throw std::invalid_argument("memory window is empty or wraps");
  for (const auto& [b, w] : windows_)
    if (base < b + w.size && b < base + size) throw std::invalid_argument("memory window overlaps another");
  windows_[base] = Window{size, std::move(device)};
}

void PhysicalMemory::Unmap(uint64_t base) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  windows_.erase(base);
}

PhysicalMemory::Window* PhysicalMemory::FindWindow(uint64_t address, uint64_t& base) {
  // The window just before the first one that starts after address is the only candidate. For
  // example, with a window at 0x1000 of size 0x100, address 0x10FF hits and 0x1100 misses.
  auto it = windows_.upper_bound(address);
  if (it == windows_.begin()) return nullptr;
  --it;
  if (address - it->first < it->second.size) {
    base = it->first;
    return &it->second;
  }
  return nullptr;
}

uint8_t PhysicalMemory::Peek8(uint64_t address) const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto it = pages_.find(address / kPage);
  return it == pages_.end() ? 0 : it->second[address % kPage];
}

void PhysicalMemory::Poke8(uint64_t address, uint8_t value) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto it = pages_.find(address / kPage);
  // A page is allocated, zeroed, on its first write.
  if (it == pages_.end()) it = pages_.emplace(address / kPage, std::array<uint8_t, kPage>{}).first;
  it->second[address % kPage] = value;
}

uint32_t PhysicalMemory::Peek32(uint64_t address) const {
  uint32_t value = 0;
  for (uint32_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Peek8(address + i)) << (8 * i);
  return value;
}

void PhysicalMemory::Poke32(uint64_t address, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) Poke8(address + i, static_cast<uint8_t>(value >> (8 * i)));
}

bool PhysicalMemory::Read(uint64_t address, uint32_t size, uint32_t& value) {
  if (size != 1 && size != 2 && size != 4) return false;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  uint64_t base = 0;
  if (Window* w = FindWindow(address, base)) {
    // An access that runs past the window's end fails rather than being split; for example, a
    // 4-byte access at offset 0xFE of a 0x100 window.
    if (address - base + size > w->size) return false;
    return w->device->Read(address - base, size, value);
  }
  uint32_t read = 0;
  for (uint32_t i = 0; i < size; ++i) read |= static_cast<uint32_t>(Peek8(address + i)) << (8 * i);
  value = read;
  return true;
}

bool PhysicalMemory::Write(uint64_t address, uint32_t size, uint32_t value) {
  if (size != 1 && size != 2 && size != 4) return false;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  uint64_t base = 0;
  if (Window* w = FindWindow(address, base)) {
    if (address - base + size > w->size) return false;
    return w->device->Write(address - base, size, value);
  }
  for (uint32_t i = 0; i < size; ++i) Poke8(address + i, static_cast<uint8_t>(value >> (8 * i)));
  return true;
}

}  // namespace Tamber_Sim
