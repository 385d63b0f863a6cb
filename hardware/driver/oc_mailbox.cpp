#include "hardware/driver/oc_mailbox.h"

#include <array>
#include <mutex>

#include "hardware/driver/ring0.h"
#include "platform/platform.h"

namespace Ring0 {
namespace {

constexpr uint32_t kBusy = 0x80000000u;
constexpr uint32_t kReservedBits = 0x7F000000u;  // copied from the reply into a second request

// One lock per logical processor's mailbox.
std::mutex& MailboxLock(unsigned cpu) {
  static std::array<std::mutex, 64> locks;
  return locks[cpu % locks.size()];
}

// Keeps the calling thread on one logical processor for a whole transaction:
// a thread that is free to move could send the request to one processor's
// mailbox and read the reply from another's.
class StayOnProcessor {
 public:
  explicit StayOnProcessor(unsigned cpu) {
    if (!IsNt() || cpu >= 64) return;
    Tamber_Platform::IAffinity& affinity = Tamber_Platform::Affinity();
    const uint64_t mask = uint64_t{1} << cpu;
    if (affinity.GetThreadAffinity() == mask) return;
    previous_ = affinity.SetThreadAffinity(mask);
  }
  ~StayOnProcessor() {
    if (previous_) Tamber_Platform::Affinity().SetThreadAffinity(*previous_);
  }
  StayOnProcessor(const StayOnProcessor&) = delete;
  StayOnProcessor& operator=(const StayOnProcessor&) = delete;

 private:
  std::optional<uint64_t> previous_;
};

// Reads the mailbox until the busy bit clears, at most kOcMailboxPollLimit
// times; false on a failed read or a reply still busy.
bool PollReply(uint32_t* low, uint32_t* high) {
  for (int i = 0; i < kOcMailboxPollLimit; ++i) {
    if (!ReadMsr(kOcMailboxMsr, low, high)) return false;
    if ((*high & kBusy) == 0) return true;
  }
  return false;
}

bool Usable() { return IsOpen() && IsMsr(); }

}  // namespace

bool ReadOcMailbox(uint8_t command, uint8_t parameter, uint32_t* data) {
  if (!data || !Usable()) return false;
  const unsigned cpu = Tamber_Platform::Affinity().CurrentProcessor();
  StayOnProcessor stay(cpu);
  std::lock_guard<std::mutex> guard(MailboxLock(cpu));

  if (!WriteMsr(kOcMailboxMsr, 0, ComposeOcCommandWord(command, parameter))) return false;
  uint32_t low = 0, high = 0;
  if (!PollReply(&low, &high) || (high & 0xFF) != 0) return false;
  const uint32_t first = low;

  const uint32_t again = (high & kReservedBits) | ComposeOcCommandWord(command, parameter);
  if (!WriteMsr(kOcMailboxMsr, first, again)) return false;
  if (!PollReply(&low, &high) || (high & 0xFF) != 0 || low != first) return false;

  *data = first;
  return true;
}

bool WriteOcMailbox(uint8_t command, uint8_t parameter, uint32_t data) {
  if (!Usable()) return false;
  const unsigned cpu = Tamber_Platform::Affinity().CurrentProcessor();
  StayOnProcessor stay(cpu);
  std::lock_guard<std::mutex> guard(MailboxLock(cpu));

  if (!WriteMsr(kOcMailboxMsr, data, ComposeOcCommandWord(command, parameter))) return false;
  // A refused command shows in the reply's status byte.
  uint32_t low = 0, high = 0;
  return PollReply(&low, &high) && (high & 0xFF) == 0;
}

OcDomainConfig DecodeOcDomainConfig(uint32_t word) {
  OcDomainConfig config;
  config.max_ratio = static_cast<uint8_t>(word & 0xFF);
  config.target_code = static_cast<uint16_t>(word >> 8 & 0xFFF);
  config.override_mode = (word >> 20 & 1) != 0;
  int32_t offset = static_cast<int32_t>(word >> 21 & 0x7FF);
  if (offset & 0x400) offset -= 0x800;  // sign-extend 11 bits
  config.offset_code = static_cast<int16_t>(offset);
  return config;
}

std::optional<uint32_t> EncodeOcDomainConfig(const OcDomainConfig& config) {
  if (config.target_code > kOcTargetCodeMax) return std::nullopt;
  if (config.offset_code < kOcOffsetCodeMin || config.offset_code > kOcOffsetCodeMax) return std::nullopt;
  const uint32_t offset_bits = static_cast<uint32_t>(config.offset_code) & 0x7FF;
  return static_cast<uint32_t>(config.max_ratio) | static_cast<uint32_t>(config.target_code) << 8 |
         (config.override_mode ? 1u << 20 : 0u) | offset_bits << 21;
}

std::optional<uint32_t> WithOcTargetMillivolts(uint32_t word, int32_t millivolts) {
  const int32_t code = MillivoltsToOcCode(millivolts);
  if (code < 0 || code > static_cast<int32_t>(kOcTargetCodeMax)) return std::nullopt;
  OcDomainConfig config = DecodeOcDomainConfig(word);
  config.target_code = static_cast<uint16_t>(code);
  return EncodeOcDomainConfig(config);
}

std::optional<uint32_t> WithOcOffsetMillivolts(uint32_t word, int32_t millivolts) {
  const int32_t code = MillivoltsToOcCode(millivolts);
  if (code < kOcOffsetCodeMin || code > kOcOffsetCodeMax) return std::nullopt;
  OcDomainConfig config = DecodeOcDomainConfig(word);
  config.offset_code = static_cast<int16_t>(code);
  return EncodeOcDomainConfig(config);
}

}  // namespace Ring0
