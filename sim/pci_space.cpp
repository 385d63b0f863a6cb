/*
 * Implements configuration-space access for simulated PCI functions, and the address lookup
 * PciSpace uses to route reads and writes. Registers are little-endian bytes. ReadConfig and
 * WriteConfig check the size and bounds, and WriteConfig applies a per-byte write mask, while the
 * Set/Get helpers touch bytes directly.
 */
#include "sim/pci_space.h"

namespace Tamber_Sim {
namespace {
bool ValidSize(uint32_t size) { return size == 1 || size == 2 || size == 4; }
}  // namespace

bool PciFunction::ReadConfig(uint32_t reg, uint32_t size, uint32_t& value) {
  // The access must fit in the space; for example, reg 0xFE with size 4 reaches 0x102, past 256.
  // The wrap test catches a reg near 2^32 whose end overflows.
  if (!ValidSize(size) || reg + size > bytes_.size() || reg + size < reg) return false;
  uint32_t read = 0;
  // Assembles little-endian bytes; for example, 0x34 then 0x12 give 0x1234.
  for (uint32_t i = 0; i < size; ++i) read |= static_cast<uint32_t>(bytes_[reg + i]) << (8 * i);
  value = read;
  return true;
}

bool PciFunction::WriteConfig(uint32_t reg, uint32_t size, uint32_t value) {
  if (!ValidSize(size) || reg + size > bytes_.size() || reg + size < reg) return false;
  for (uint32_t i = 0; i < size; ++i) {
    const uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
    const uint8_t mask = write_mask_[reg + i];
    // Keeps the masked-out bits; for example, mask 0x0F, old 0xA5 and new 0x3C give 0xAC.
    bytes_[reg + i] = static_cast<uint8_t>((bytes_[reg + i] & ~mask) | (byte & mask));
  }
  return true;
}

void PciFunction::Set16(uint32_t reg, uint16_t value) {
  // Goes through Set8, whose at() throws when the register lies outside the space.
  Set8(reg, static_cast<uint8_t>(value));
  Set8(reg + 1, static_cast<uint8_t>(value >> 8));
}

void PciFunction::Set32(uint32_t reg, uint32_t value) {
  Set16(reg, static_cast<uint16_t>(value));
  Set16(reg + 2, static_cast<uint16_t>(value >> 16));
}

uint16_t PciFunction::Get16(uint32_t reg) const { return static_cast<uint16_t>(Get8(reg) | Get8(reg + 1) << 8); }

uint32_t PciFunction::Get32(uint32_t reg) const { return Get16(reg) | static_cast<uint32_t>(Get16(reg + 2)) << 16; }

void PciFunction::SetWriteMask(uint32_t reg, uint32_t size, uint32_t mask) {
  // Silently stops at the end of the space.
  for (uint32_t i = 0; i < size && reg + i < write_mask_.size(); ++i)
    write_mask_[reg + i] = static_cast<uint8_t>(mask >> (8 * i));
}

void PciSpace::Remove(uint32_t address) {
  std::lock_guard<std::mutex> guard(lock_);
  functions_.erase(address);
}

PciFunction* PciSpace::Find(uint32_t address) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = functions_.find(address);
  // The pointer is used after the lock is released, and it stays valid only until that address is
  // removed or replaced.
  return it == functions_.end() ? nullptr : it->second.get();
}

bool PciSpace::Read(uint32_t address, uint32_t reg, uint32_t size, uint32_t& value) {
  PciFunction* f = Find(address);
  // An empty address fails and leaves value untouched.
  return f && f->ReadConfig(reg, size, value);
}

bool PciSpace::Write(uint32_t address, uint32_t reg, uint32_t size, uint32_t value) {
  PciFunction* f = Find(address);
  return f && f->WriteConfig(reg, size, value);
}

}  // namespace Tamber_Sim
