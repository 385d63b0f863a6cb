#include "hardware/smbus/smbus.h"

#include <mutex>

#include "hardware/driver/mutex_guard.h"
#include "hardware/driver/ring0.h"

namespace Tamber_Hardware {
namespace {

using Tamber_Platform::INamedMutex;

// Where the controller may sit: bus 0, device 31, function 4, then 3.
constexpr uint32_t kCandidates[] = {0 << 8 | 31 << 3 | 4, 0 << 8 | 31 << 3 | 3};
constexpr uint32_t kClassRegister = 0x08;
constexpr uint32_t kClassMask = 0xFFFFFF00;  // the revision does not matter
constexpr uint32_t kSmbusClass = 0x0C050000;  // serial bus, SMBus, interface 0
constexpr uint32_t kBarRegister = 0x20;
constexpr uint32_t kBarIoSpace = 0x1;
constexpr uint32_t kBarPortMask = 0xFFFC;

// Host registers, as offsets from the base port.
constexpr uint16_t kStatus = 0x0;
constexpr uint16_t kControl = 0x2;
constexpr uint16_t kCommand = 0x3;
constexpr uint16_t kAddress = 0x4;
constexpr uint16_t kData0 = 0x5;
constexpr uint16_t kData1 = 0x6;
constexpr uint16_t kBlockData = 0x7;
constexpr uint16_t kAuxControl = 0xD;

// Host status bits.
constexpr uint8_t kBusy = 0x01;
constexpr uint8_t kInterrupt = 0x02;
constexpr uint8_t kDeviceError = 0x04;
constexpr uint8_t kBusError = 0x08;
constexpr uint8_t kFailed = 0x10;
constexpr uint8_t kEndedBadly = kBusy | kDeviceError | kBusError | kFailed;
// Busy, the completion and error bits and byte done: what must be clear
// before a byte read starts (SMBALERT and in use do not matter).
constexpr uint8_t kNotIdle = 0x9F;

constexpr uint8_t kClearAll = 0xFF;
constexpr uint8_t kKill = 0x02;
constexpr uint8_t kClearStatus = 0xFE;
constexpr uint8_t kStartByteData = 0x48;
constexpr uint8_t kStartWordData = 0x4C;
constexpr uint8_t kStartBlock = 0x54;
constexpr uint8_t kEnableBlockBuffer = 0x02;
constexpr uint8_t kReadBit = 0x01;

constexpr uint32_t kLockTimeoutMs = 100;
constexpr int kClearTries = 100;
constexpr int kPolls = 100;
constexpr uint32_t kPollMs = 1;
constexpr uint64_t kWordTimeoutMs = 100;
constexpr uint32_t kBlockWaitMs = 100;

struct State {
  std::mutex instance_lock;  // creation and deletion of the instance
  SMBus* instance = nullptr;
  uint16_t base = 0;
  std::shared_ptr<INamedMutex> mutex;
  bool hold = false;
};

State& S() {
  static State state;
  return state;
}

// The SMBus mutex to wait for: none while the application holds it.
std::shared_ptr<INamedMutex> MutexToWaitFor() { return S().hold ? nullptr : S().mutex; }

// Holds the bus for one transaction (100 ms wait). A mutex reported
// abandoned counts as taken; a wait that fails releases nothing.
class BusLock : public NamedMutexGuard {
 public:
  BusLock() : NamedMutexGuard(MutexToWaitFor(), kLockTimeoutMs) {}
};

// Register access. A read that fails is a failure, never a 0 that looks
// like a status or data.
bool In(uint16_t reg, uint8_t& value) {
  const std::optional<uint8_t> read = Ring0::ReadIoPortByteChecked(static_cast<uint16_t>(S().base + reg));
  if (!read) return false;
  value = *read;
  return true;
}

bool Out(uint16_t reg, uint8_t value) { return Ring0::WriteIoPortByte(static_cast<uint16_t>(S().base + reg), value); }

// The transaction completed (interrupt) and nothing went wrong: a status
// without the completion bit says the host never ran it.
bool EndedWell(uint8_t status) { return (status & (kEndedBadly | kInterrupt)) == kInterrupt; }

// Ends a transaction the host still runs (kill bit of the host control),
// lets the host go again and clears what the kill left in the status, so
// the next transaction starts on an idle host.
void Kill() {
  Out(kControl, kKill);
  Out(kControl, 0);
  Out(kStatus, kClearAll);
}

// Sleeps 1 ms and reads the status, at most 100 times, while `waiting` holds
// for the status read. False when a read fails or the polls run out.
template <class Waiting>
bool Poll(uint8_t& status, Waiting waiting) {
  Tamber_Platform::ITime& time = Tamber_Platform::Time();
  for (int poll = 0; poll < kPolls; ++poll) {
    time.Sleep(kPollMs);
    if (!In(kStatus, status)) return false;
    if (!waiting(status)) return true;
  }
  if ((status & kBusy) != 0) Kill();
  return false;
}

// Reads the status without pausing while the host is busy, giving up after
// 100 ms. False when a read fails or the time runs out.
bool SpinWhileBusy(uint8_t& status) {
  Tamber_Platform::ITime& time = Tamber_Platform::Time();
  const uint64_t start = time.MonotonicMilliseconds();
  for (;;) {
    if (!In(kStatus, status)) return false;
    if ((status & kBusy) == 0) return true;
    if (time.MonotonicMilliseconds() - start >= kWordTimeoutMs) {
      Kill();
      return false;
    }
  }
}

// Writes 0xFF to the status and reads it back until nothing but SMBALERT
// and in use is left, at most 100 times: every transaction starts so, on an
// idle host with a clean status. A host that stays busy runs someone else's
// transaction; it is left alone and this one fails.
bool ClearForStart() {
  uint8_t status = 0;
  for (int attempt = 0; attempt < kClearTries; ++attempt) {
    if (!Out(kStatus, kClearAll) || !In(kStatus, status)) return false;
    if ((status & kNotIdle) == 0) return true;
  }
  return false;
}

// After a block transfer's 100 ms: a host still busy is ended with the kill
// bit and the transfer fails.
bool EndBlock(uint8_t& status) {
  if (!In(kStatus, status)) return false;
  if ((status & kBusy) == 0) return true;
  Kill();
  return false;
}

}  // namespace

SMBus::SMBus() {
  uint32_t found = 0;
  bool matched = false;
  for (uint32_t candidate : kCandidates) {
    uint32_t value = 0;
    if (Ring0::ReadPciConfig(candidate, kClassRegister, 4, &value) && (value & kClassMask) == kSmbusClass) {
      found = candidate;
      matched = true;
      break;
    }
  }
  if (!matched) return;

  uint32_t bar = 0;
  if (!Ring0::ReadPciConfig(found, kBarRegister, 4, &bar) || (bar & kBarIoSpace) == 0) return;
  State& s = S();
  s.base = static_cast<uint16_t>(bar & kBarPortMask);

  // The mutex lives until the process ends; a later construction keeps it.
  // Without it the bus would be driven with no exclusion from other tools:
  // it is not used then.
  if (!s.mutex) {
    Tamber_Platform::IMutexes& mutexes = Tamber_Platform::Mutexes();
    std::unique_ptr<INamedMutex> mutex = mutexes.Create(kMutexName);
    if (!mutex) mutex = mutexes.Open(kMutexName);
    if (!mutex) {
      const std::string why = mutexes.LastFailure();
      Ring0::AppendStatus("the SMBus mutex cannot be had" + (why.empty() ? std::string() : " (" + why + ")") +
                          "; the SMBus is not used");
      return;
    }
    s.mutex = std::move(mutex);
  }
  present_ = true;
}

SMBus* SMBus::GetInstance() {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.instance_lock);
  if (s.instance == nullptr) {
    // Another tool may be using the controller: build under the mutex when
    // one exists (it does after an earlier instance was deleted).
    NamedMutexGuard lock(MutexToWaitFor(), Tamber_Platform::kInfinite);
    if (s.instance == nullptr) s.instance = new SMBus();
  }
  return s.instance;
}

SMBus* SMBus::ExistingInstance() {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.instance_lock);
  return s.instance;
}

SMBus* SMBus::PresentInstance() {
  SMBus* bus = ExistingInstance();
  return bus != nullptr && bus->IsPresent() ? bus : nullptr;
}

void SMBus::DeleteInstance() {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.instance_lock);
  delete s.instance;
  s.instance = nullptr;
}

bool SMBus::GetHoldFlag() { return S().hold; }

void SMBus::SetHoldFlag(bool hold) { S().hold = hold; }

Tamber_Platform::INamedMutex* SMBus::GetMutex() { return S().mutex.get(); }

uint16_t SMBus::GetBasePort() { return S().base; }

void SMBus::ResetForTesting() {
  DeleteInstance();
  State& s = S();
  s.base = 0;
  s.mutex.reset();
  s.hold = false;
}

bool SMBus::ReadByte(uint8_t address, uint8_t command, uint8_t* value) {
  if (!present_ || value == nullptr) return false;
  BusLock lock;
  if (!lock) return false;
  if (!ClearForStart()) return false;
  if (!Out(kAddress, address | kReadBit) || !Out(kCommand, command) || !Out(kControl, kStartByteData)) return false;

  // A device that does not answer shows device error without the interrupt
  // bit; it is given the full 100 polls before the read fails.
  uint8_t status = 0;
  const auto waiting = [](uint8_t s) {
    return (s & kBusy) != 0 || ((s & kDeviceError) != 0 && (s & kInterrupt) == 0);
  };
  if (!Poll(status, waiting) || !EndedWell(status)) return false;
  uint8_t data = 0;
  if (!In(kData0, data)) return false;
  *value = data;
  return true;
}

bool SMBus::WriteByte(uint8_t address, uint8_t command, uint8_t value) {
  if (!present_) return false;
  BusLock lock;
  if (!lock) return false;
  if (!ClearForStart() || !Out(kAddress, address & ~kReadBit) || !Out(kCommand, command) || !Out(kData0, value) ||
      !Out(kControl, kStartByteData))
    return false;
  uint8_t status = 0;
  if (!Poll(status, [](uint8_t s) { return (s & kBusy) != 0; })) return false;
  return EndedWell(status);
}

bool SMBus::ReadWord(uint8_t address, uint8_t command, uint16_t* value) {
  if (!present_ || value == nullptr) return false;
  BusLock lock;
  if (!lock) return false;
  if (!ClearForStart() || !Out(kAddress, address | kReadBit) || !Out(kCommand, command) ||
      !Out(kControl, kStartWordData))
    return false;
  uint8_t status = 0;
  if (!SpinWhileBusy(status) || !EndedWell(status)) return false;
  uint8_t low = 0, high = 0;
  if (!In(kData0, low) || !In(kData1, high)) return false;
  *value = static_cast<uint16_t>(high << 8 | low);
  return true;
}

bool SMBus::WriteWord(uint8_t address, uint8_t command, uint16_t value) {
  if (!present_) return false;
  BusLock lock;
  if (!lock) return false;
  if (!ClearForStart() || !Out(kAddress, address & ~kReadBit) || !Out(kCommand, command) ||
      !Out(kData0, static_cast<uint8_t>(value)) || !Out(kData1, static_cast<uint8_t>(value >> 8)) ||
      !Out(kControl, kStartWordData))
    return false;
  uint8_t status = 0;
  return SpinWhileBusy(status) && EndedWell(status);
}

bool SMBus::BlockRead(Block& block) {
  if (!present_) return false;
  BusLock lock;
  if (!lock) return false;
  uint8_t ignored = 0;
  if (!ClearForStart() || !Out(kAuxControl, kEnableBlockBuffer) || !In(kControl, ignored) ||
      !Out(kAddress, kBlockAddress | kReadBit) || !Out(kCommand, kBlockCommand) || !Out(kControl, kStartBlock))
    return false;
  Tamber_Platform::Time().Sleep(kBlockWaitMs);
  uint8_t status = 0;
  if (!EndBlock(status)) return false;

  // The transfer is judged by its status and its count before any byte is
  // taken from the buffer.
  Block read;
  uint8_t count = 0;
  bool ok = EndedWell(status) && In(kData0, count) && count >= 1 && count <= kMaxBlockBytes;
  for (uint8_t i = 0; ok && i < count; ++i) ok = In(kBlockData, read.bytes[i]);
  read.size = count;
  ok = Out(kStatus, kClearStatus) && ok;
  if (ok) block = read;
  return ok;
}

bool SMBus::BlockRead(std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) return false;
  Block block;
  if (!BlockRead(block)) return false;
  bytes.assign(block.bytes.begin(), block.bytes.begin() + static_cast<std::ptrdiff_t>(block.size));
  return true;
}

bool SMBus::BlockWrite(const std::vector<uint8_t>& bytes) {
  if (!present_ || bytes.empty() || bytes.size() > kMaxBlockBytes) return false;
  BusLock lock;
  if (!lock) return false;
  uint8_t ignored = 0;
  if (!ClearForStart() || !Out(kData0, static_cast<uint8_t>(bytes.size())) ||
      !Out(kAuxControl, kEnableBlockBuffer) || !In(kControl, ignored))
    return false;
  for (uint8_t byte : bytes)
    if (!Out(kBlockData, byte)) return false;
  if (!Out(kAddress, kBlockAddress & ~kReadBit) || !Out(kCommand, kBlockCommand) || !Out(kControl, kStartBlock))
    return false;
  Tamber_Platform::Time().Sleep(kBlockWaitMs);
  uint8_t status = 0;
  if (!EndBlock(status)) return false;
  const bool ok = EndedWell(status);
  return Out(kStatus, kClearStatus) && ok;
}

}  // namespace Tamber_Hardware
