/*
 * Routes each port access to the device whose range holds it, with ranges keyed by their first
 * port. Public methods take the recursive lock before Find, so device handlers may reenter the
 * bus. An unclaimed port reads 0xFF and drops writes.
 */
#include "sim/port_space.h"

namespace Tamber_Sim {

std::pair<uint16_t, PortSpace::Range*> PortSpace::Find(uint16_t port) {
  // The range just before upper_bound is the only one that can hold the port: with ranges at 0x60
  // (count 5) and 0x70, port 0x64 finds 0x60 and matches since 0x64 < 0x65.
  auto it = ranges_.upper_bound(port);
  if (it == ranges_.begin()) return {0, nullptr};
  --it;
  if (static_cast<uint32_t>(port) < static_cast<uint32_t>(it->first) + it->second.count) return {it->first, &it->second};
  return {0, nullptr};
}

void PortSpace::AttachDevice(uint16_t first, uint16_t count, std::unique_ptr<IPortDevice> device) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // The sum is widened to 32 bits, so a range may end exactly at port 0xFFFF without wrapping.
  if (count == 0 || static_cast<uint32_t>(first) + count > 0x10000u)
    throw std::invalid_argument("port range is empty or wraps");
  for (uint32_t port = first; port < static_cast<uint32_t>(first) + count; ++port)
    if (Find(static_cast<uint16_t>(port)).second) throw std::invalid_argument("port range overlaps another device");
  ranges_[first] = Range{count, std::move(device)};
}

void PortSpace::Detach(uint16_t first) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  ranges_.erase(first);
}

IPortDevice* PortSpace::DeviceAt(uint16_t port) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Range* range = Find(port).second;
  return range ? range->device.get() : nullptr;
}

uint8_t PortSpace::Read(uint16_t port) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto [first, range] = Find(port);
  return range ? range->device->Read(static_cast<uint16_t>(port - first)) : 0xFF;
}

void PortSpace::Write(uint16_t port, uint8_t value) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto [first, range] = Find(port);
  if (range) range->device->Write(static_cast<uint16_t>(port - first), value);
}

}  // namespace Tamber_Sim
