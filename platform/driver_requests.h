#pragma once

// The kernel driver's eight requests: control codes and the byte layout of
// their input and output buffers. This is the one place that knows them. The
// Linux backend does not use them (the kernel's own interfaces serve the
// accesses); a backend that talks to the driver packs its requests here.
//
// Every buffer is packed and little-endian. The structs document the layout
// and are checked against it; the Pack/Unpack helpers write and read the
// bytes explicitly, so they do not depend on the host's byte order.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace Tamber_Platform::DriverRequests {

// Device type of the driver's device; control codes are built as
// device type << 16 | access << 14 | function << 2 | method (buffered = 0).
inline constexpr uint32_t kDeviceType = 0x9C40;
inline constexpr uint32_t kAnyAccess = 0;
inline constexpr uint32_t kReadAccess = 1;
inline constexpr uint32_t kWriteAccess = 2;
inline constexpr uint32_t kMethodBuffered = 0;

constexpr uint32_t ControlCode(uint32_t function, uint32_t access) {
  return kDeviceType << 16 | access << 14 | function << 2 | kMethodBuffered;
}

inline constexpr uint32_t kReadMsr = 0x9C402084;
inline constexpr uint32_t kWriteMsr = 0x9C402088;
inline constexpr uint32_t kReadIoPortByte = 0x9C4060CC;
inline constexpr uint32_t kWriteIoPortByte = 0x9C40A0D8;
inline constexpr uint32_t kReadPhysicalMemory = 0x9C406104;
inline constexpr uint32_t kWritePhysicalMemory = 0x9C40A108;
inline constexpr uint32_t kReadPciConfig = 0x9C406144;
inline constexpr uint32_t kWritePciConfig = 0x9C40A148;

static_assert(ControlCode(0x821, kAnyAccess) == kReadMsr);
static_assert(ControlCode(0x822, kAnyAccess) == kWriteMsr);
static_assert(ControlCode(0x833, kReadAccess) == kReadIoPortByte);
static_assert(ControlCode(0x836, kWriteAccess) == kWriteIoPortByte);
static_assert(ControlCode(0x841, kReadAccess) == kReadPhysicalMemory);
static_assert(ControlCode(0x842, kWriteAccess) == kWritePhysicalMemory);
static_assert(ControlCode(0x851, kReadAccess) == kReadPciConfig);
static_assert(ControlCode(0x852, kWriteAccess) == kWritePciConfig);

// PCI address as the requests carry it.
constexpr uint32_t PciAddress(uint32_t bus, uint32_t device, uint32_t function) {
  return (bus & 0xFF) << 8 | (device & 0x1F) << 3 | (function & 0x7);
}

#pragma pack(push, 1)
struct ReadMsrInput {
  uint32_t index;
};
struct ReadMsrOutput {
  uint32_t low;   // EAX
  uint32_t high;  // EDX
};
struct WriteMsrInput {
  uint32_t index;
  uint32_t low;
  uint32_t high;
};
struct WriteMsrOutput {  // a buffer the driver asks for; its content is ignored
  uint32_t ignored;
};
struct ReadIoPortInput {
  uint16_t port;
};
struct ReadIoPortOutput {
  uint16_t value;  // the port's byte in the low half
};
struct WriteIoPortInput {
  uint32_t port;
  uint8_t value;
};
struct PhysicalMemoryHeader {  // input of the read; header of the write (data follows)
  uint64_t address;
  uint32_t unit_size;
  uint32_t count;
};
struct PciConfigHeader {  // input of the read; header of the write (data follows)
  uint32_t address;
  uint32_t reg;
};
#pragma pack(pop)

static_assert(sizeof(ReadMsrInput) == 4);
static_assert(sizeof(ReadMsrOutput) == 8);
static_assert(sizeof(WriteMsrInput) == 12);
static_assert(sizeof(WriteMsrOutput) == 4);
static_assert(sizeof(ReadIoPortInput) == 2);
static_assert(sizeof(ReadIoPortOutput) == 2);
static_assert(sizeof(WriteIoPortInput) == 5);
static_assert(sizeof(PhysicalMemoryHeader) == 16);
static_assert(sizeof(PciConfigHeader) == 8);

// One row per request: its code and the buffer sizes (for the two requests
// whose size depends on the data, the fixed header's size).
struct RequestInfo {
  uint32_t code;
  const char* name;
  size_t input_size;
  size_t output_size;
};
inline constexpr RequestInfo kRequests[] = {
    {kReadMsr, "read MSR", sizeof(ReadMsrInput), sizeof(ReadMsrOutput)},
    {kWriteMsr, "write MSR", sizeof(WriteMsrInput), sizeof(WriteMsrOutput)},
    {kReadIoPortByte, "read I/O port byte", sizeof(ReadIoPortInput), sizeof(ReadIoPortOutput)},
    {kWriteIoPortByte, "write I/O port byte", sizeof(WriteIoPortInput), 0},
    {kReadPhysicalMemory, "read physical memory", sizeof(PhysicalMemoryHeader), 0},
    {kWritePhysicalMemory, "write physical memory", sizeof(PhysicalMemoryHeader), 0},
    {kReadPciConfig, "read PCI configuration", sizeof(PciConfigHeader), 0},
    {kWritePciConfig, "write PCI configuration", sizeof(PciConfigHeader), 0},
};

// ---------------------------------------------------------------------------
// Little-endian byte helpers.
namespace Bytes {
inline void Put(std::vector<uint8_t>& out, uint64_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline uint64_t Get(std::span<const uint8_t> in, size_t offset, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint64_t>(in[offset + i]) << (8 * i);
  return value;
}
}  // namespace Bytes

// ---------------------------------------------------------------------------
// Inputs.
inline std::vector<uint8_t> PackReadMsr(uint32_t index) {
  std::vector<uint8_t> out;
  Bytes::Put(out, index, 4);
  return out;
}

inline std::vector<uint8_t> PackWriteMsr(uint32_t index, uint32_t low, uint32_t high) {
  std::vector<uint8_t> out;
  Bytes::Put(out, index, 4);
  Bytes::Put(out, low, 4);
  Bytes::Put(out, high, 4);
  return out;
}

inline std::vector<uint8_t> PackReadIoPortByte(uint16_t port) {
  std::vector<uint8_t> out;
  Bytes::Put(out, port, 2);
  return out;
}

inline std::vector<uint8_t> PackWriteIoPortByte(uint16_t port, uint8_t value) {
  std::vector<uint8_t> out;
  Bytes::Put(out, port, 4);
  Bytes::Put(out, value, 1);
  return out;
}

// Unit size 1, 2 or 4; nullopt for another size or a count of 0.
inline std::optional<std::vector<uint8_t>> PackReadPhysicalMemory(uint64_t address, uint32_t unit_size,
                                                                  uint32_t count) {
  if ((unit_size != 1 && unit_size != 2 && unit_size != 4) || count == 0) return std::nullopt;
  std::vector<uint8_t> out;
  Bytes::Put(out, address, 8);
  Bytes::Put(out, unit_size, 4);
  Bytes::Put(out, count, 4);
  return out;
}

// `data` holds unit_size x count bytes; nullopt when it does not.
inline std::optional<std::vector<uint8_t>> PackWritePhysicalMemory(uint64_t address, uint32_t unit_size,
                                                                   uint32_t count,
                                                                   std::span<const uint8_t> data) {
  auto out = PackReadPhysicalMemory(address, unit_size, count);
  if (!out || data.size() != static_cast<size_t>(unit_size) * count) return std::nullopt;
  out->insert(out->end(), data.begin(), data.end());
  return out;
}

inline std::vector<uint8_t> PackReadPciConfig(uint32_t pci_address, uint32_t reg) {
  std::vector<uint8_t> out;
  Bytes::Put(out, pci_address, 4);
  Bytes::Put(out, reg, 4);
  return out;
}

// Size 1, 2 or 4; the low `size` bytes of `value` follow the header.
inline std::optional<std::vector<uint8_t>> PackWritePciConfig(uint32_t pci_address, uint32_t reg,
                                                              uint32_t size, uint32_t value) {
  if (size != 1 && size != 2 && size != 4) return std::nullopt;
  std::vector<uint8_t> out = PackReadPciConfig(pci_address, reg);
  Bytes::Put(out, value, size);
  return out;
}

// ---------------------------------------------------------------------------
// Outputs. Each fails (nullopt) unless the buffer has exactly the size the
// request returns.
inline std::optional<ReadMsrOutput> UnpackReadMsr(std::span<const uint8_t> out) {
  if (out.size() != sizeof(ReadMsrOutput)) return std::nullopt;
  return ReadMsrOutput{static_cast<uint32_t>(Bytes::Get(out, 0, 4)), static_cast<uint32_t>(Bytes::Get(out, 4, 4))};
}

inline std::optional<uint8_t> UnpackReadIoPortByte(std::span<const uint8_t> out) {
  if (out.size() != sizeof(ReadIoPortOutput)) return std::nullopt;
  return static_cast<uint8_t>(Bytes::Get(out, 0, 2) & 0xFF);
}

// The value read as `size` (1, 2 or 4) bytes.
inline std::optional<uint32_t> UnpackReadPciConfig(std::span<const uint8_t> out, uint32_t size) {
  if ((size != 1 && size != 2 && size != 4) || out.size() != size) return std::nullopt;
  return static_cast<uint32_t>(Bytes::Get(out, 0, size));
}

// A read of unit_size x count bytes: the units, each little-endian.
inline std::optional<std::vector<uint32_t>> UnpackReadPhysicalMemory(std::span<const uint8_t> out,
                                                                     uint32_t unit_size, uint32_t count) {
  if ((unit_size != 1 && unit_size != 2 && unit_size != 4) || out.size() != static_cast<size_t>(unit_size) * count)
    return std::nullopt;
  std::vector<uint32_t> units;
  for (uint32_t i = 0; i < count; ++i) units.push_back(static_cast<uint32_t>(Bytes::Get(out, i * unit_size, unit_size)));
  return units;
}

}  // namespace Tamber_Platform::DriverRequests
