#pragma once

#include <cstdint>
#include <optional>

// The processor's overclocking mailbox behind MSR 0x150: a command word in
// the high half, a data word in the low half. The processor runs the command
// and writes its reply into the same register (busy bit, status byte, data).
//
// Every transaction runs on the logical processor the calling thread is on
// (pin the thread first to address a given processor's mailbox) and holds
// that processor's mailbox lock from the first access to the last, so that a
// worker thread and the user-interface thread never interleave their accesses
// to one mailbox.
namespace Ring0 {

inline constexpr uint32_t kOcMailboxMsr = 0x150;
// Reads of a busy reply before a transaction gives up.
inline constexpr int kOcMailboxPollLimit = 16;

// The commands the system issues.
enum OcCommand : uint8_t {
  kOcReadMemoryRatio = 0x03,
  kOcReadBaseClock = 0x05,       // data: base clock in kHz
  kOcReadDomainConfig = 0x10,    // parameter: voltage domain
  kOcWriteDomainConfig = 0x11,   // parameter: voltage domain
  kOcReadCurrentLimit = 0x16,
  kOcWriteCurrentLimit = 0x17,
  kOcReadCoreRatioLimit = 0x1C,  // the core the command runs on
  kOcWriteCoreRatioLimit = 0x1D,
};

// The high half of a request: run bit 31, the parameter in bits 15:8 and the
// command in bits 7:0 (0x80000211 for command 0x11 on domain 2).
constexpr uint32_t ComposeOcCommandWord(uint8_t command, uint8_t parameter) {
  return 0x80000000u | static_cast<uint32_t>(parameter) << 8 | command;
}

// Runs a read command twice and succeeds only when both runs complete with
// status 0 and the same data. `data` is left untouched on failure. Fails
// without any access while the driver is not open or MSRs are unsupported.
bool ReadOcMailbox(uint8_t command, uint8_t parameter, uint32_t* data);

// Writes the command once, then reads the reply back (polling the busy bit
// as a read does) and fails when the processor reports a non-zero status.
bool WriteOcMailbox(uint8_t command, uint8_t parameter, uint32_t data);

// --- The domain configuration word of commands 0x10 and 0x11 --------------
//
// bits 7:0 the domain's maximum ratio; 19:8 the target voltage, unsigned,
// 1/1024 V; 20 the override bit (set: override mode, clear: adaptive);
// 31:21 the voltage offset, signed 11 bits, 1/1024 V.
struct OcDomainConfig {
  uint8_t max_ratio = 0;
  uint16_t target_code = 0;  // 0 to 0xFFF
  bool override_mode = false;
  int16_t offset_code = 0;   // -1024 to 1023
};

inline constexpr uint32_t kOcTargetCodeMax = 0xFFF;
inline constexpr int32_t kOcOffsetCodeMin = -1024;
inline constexpr int32_t kOcOffsetCodeMax = 1023;

// m millivolts as a voltage code: m × 1024 / 1000, truncated toward zero
// (1000 mV is 1024, 800 mV is 819, -100 mV is -102).
constexpr int32_t MillivoltsToOcCode(int32_t millivolts) {
  return static_cast<int32_t>(static_cast<int64_t>(millivolts) * 1024 / 1000);
}

OcDomainConfig DecodeOcDomainConfig(uint32_t word);
// nullopt when a field does not fit (target above 0xFFF, offset outside
// -1024..1023): an out-of-range value is refused, never wrapped.
std::optional<uint32_t> EncodeOcDomainConfig(const OcDomainConfig& config);

// The word with one field replaced; nullopt when the voltage does not fit
// its field (target 0 to 3999 mV, offset -1000 to 999 mV).
std::optional<uint32_t> WithOcTargetMillivolts(uint32_t word, int32_t millivolts);
std::optional<uint32_t> WithOcOffsetMillivolts(uint32_t word, int32_t millivolts);
constexpr uint32_t WithOcOverride(uint32_t word, bool override_mode) {
  return override_mode ? (word | 1u << 20) : (word & ~(1u << 20));
}
constexpr uint32_t WithOcRatio(uint32_t word, uint8_t ratio) { return (word & ~0xFFu) | ratio; }

}  // namespace Ring0
