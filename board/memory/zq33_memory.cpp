/*
 * Reads the high-end desktop memory controller's configuration once, in the constructor. The
 * request register on the PCI bus gives the ratio and reference, and the DRAM clock is scaled by
 * the clock library's base clock. SMBIOS memory devices mark populated channels. Each populated
 * channel's timings are read through the configuration window at a bus, device and function fixed
 * by board model or taken from the device choice. That choice is process-wide: one mutex guards it
 * across constructions and the static accessors.
 */
#include "board/memory/zq33_memory.h"

#include <mutex>

#include "hardware/clock/icc_lib.h"
#include "hardware/driver/ring0.h"
#include "hardware/smbios/smbios.h"

namespace Tamber_Hardware_Memory {
namespace {

using DeviceList = std::array<uint32_t, Zq33Memory::kChannels>;

constexpr uint32_t kMsrPackageConfig = 0x194;
constexpr uint32_t kRequestRegister = 0x98;        // bus 255 (22 on board models 7 to 10), 30.1
constexpr uint32_t kWindowAddress = 0x0028;        // 0:5.0
constexpr uint32_t kWindowLow = 0x90;
constexpr uint32_t kWindowHigh = 0x94;

// On these board models the request register is read on bus 22 and the channel functions sit on
// bus 100.
bool BoardWithBus100(int32_t board) { return board >= 7 && board <= 10; }

std::mutex& ChoiceLock() {
  static std::mutex lock;
  return lock;
}
// The choice is written only while ChoiceLock is held, and only the test reset clears it.
std::optional<DeviceList>& Choice() {
  static std::optional<DeviceList> choice;
  return choice;
}

}  // namespace

const std::vector<TimingRow>& Zq33Memory::Table() {
  static const std::vector<TimingRow> kTable = {
      {kCasLatency, "CAS# Latency (tCL)", 0x200, 9, 0x1F},
      {kRasToCasDelay, "RAS# to CAS# Delay (tRCD)", 0x200, 0, 0x1F},
      {kRasPrecharge, "RAS# Precharge (tRP)", 0x200, 27, 0x1F},
      {kCycleTime, "Cycle Time (tRAS)", 0x200, 19, 0x3F},
      {kRowToRowDelay, "Row to Row Delay (tRRD)", 0x204, 0, 0x7},
      {kFourActivateWindow, "Four Activate Window (tFAW)", 0x204, 16, 0x3F},
      {kCasWriteLatency, "CAS# Write Latency (tCWL)", 0x200, 14, 0x1F},
      {kCommandRate, "Command Rate (CR)", 0x204, 30, 0x3},
      {kWriteRecovery, "Write Recovery Time", 0x204, 24, 0x1F},
      {kRefreshDelay, "Refresh Cmd Delay (tRFC)", 0x214, 15, 0x3FF},
  };
  return kTable;
}

// The copy is taken under the lock, so a construction running at the same time is never seen
// half-written.
std::optional<DeviceList> Zq33Memory::GetDeviceChoice() {
  std::lock_guard<std::mutex> guard(ChoiceLock());
  return Choice();
}

void Zq33Memory::ResetDeviceChoiceForTesting() {
  std::lock_guard<std::mutex> guard(ChoiceLock());
  Choice().reset();
}

Zq33Memory::Zq33Memory() : MemoryReader(Table(), kChannels) {
  const Tamber_Hardware::SMBIOS* smbios = Tamber_Hardware::SMBIOS::GetInstance();
  board_model_ = smbios ? smbios->GetBoardModel() : Tamber_Hardware::kBoardNotRecognised;

  // Which devices hold the channels: MSR 0x194 bits 17 to 19 tell the two
  // die layouts apart; a construction that cannot read it takes an earlier
  // one's choice.
  std::optional<DeviceList> devices;
  {
    // The MSR read and the copy happen under one lock, so `devices` is this construction's result
    // or, when the read fails, the last stored choice.
    std::lock_guard<std::mutex> guard(ChoiceLock());
    uint32_t eax = 0, edx = 0;
    if (Ring0::IsOpen() && Ring0::IsMsr() && Ring0::ReadMsr(kMsrPackageConfig, &eax, &edx))
      Choice() = (eax >> 17 & 7) != 0 ? DeviceList{20, 20, 21, 21} : DeviceList{20, 20, 23, 23};
    devices = Choice();
  }
  if (BoardWithBus100(board_model_)) {
    // These boards take fixed functions and ignore the device choice: channels 0 and 1 on device
    // 10, channels 2 and 3 on device 12, functions 2 and 6.
    functions_ = ChannelFunctions{{{100, 10, 2}, {100, 10, 6}, {100, 12, 2}, {100, 12, 6}}};
  } else if (devices) {
    functions_ = ChannelFunctions{{{255, (*devices)[0], 0}, {255, (*devices)[1], 1}, {255, (*devices)[2], 0},
                                   {255, (*devices)[3], 1}}};
  }
  // Without a device list the channels' registers cannot be found: no
  // timings are read.

  const uint32_t request_bus = BoardWithBus100(board_model_) ? 22 : 255;
  uint32_t request = 0;
  // Bits 0-5 hold the ratio and bits 8-11 the reference code: 0 gives 133333 kHz, 1 gives 100000,
  // and any other code leaves 0, so no clock is computed. The clock library is fetched only on a
  // successful read, so after a failed read RefreshDramClock does nothing.
  if (Ring0::ReadPciConfig(Ring0::PciAddress(request_bus, 30, 1), kRequestRegister, 4, &request)) {
    values_[kMemoryRatio] = request & 0x3F;
    const uint32_t reference = request >> 8 & 0xF;
    reference_khz_ = reference == 0 ? 133333 : reference == 1 ? 100000 : 0;
    clock_ = Tamber_ICCS::IccLib::GetInstance();
    ComputeDramClock();
  }

  // The configuration window; a half that does not read, or a base of 0,
  // means no window (ordinary memory is not timing registers).
  uint32_t low = 0, high = 0;
  const bool window = Ring0::ReadPciConfig(kWindowAddress, kWindowHigh, 4, &high) &&
                      Ring0::ReadPciConfig(kWindowAddress, kWindowLow, 4, &low);
  // Both halves must read for `window` to hold. Example: high 0x1 and low 0x80000000 give base
  // 0x180000000.
  const uint64_t base = uint64_t{high} << 32 | low;

  values_[kFirstChannel] = 0xFFFFFFFFu;
  const size_t modules = smbios ? smbios->GetMemoryDevices().size() : 0;
  for (size_t channel = 0; channel < kChannels; ++channel) {
    // Channels are spread evenly over the SMBIOS device list: with 8 devices, channels 1 and 3 use
    // entries 2 and 6; with 2 devices, channels 0 and 1 share entry 0. With no SMBIOS the count is
    // 0, so the entry check skips every channel before smbios is used.
    const size_t entry = channel * modules / kChannels;
    if (entry >= modules || smbios->GetMemoryDevices()[entry]->GetSize() == 0) continue;
    // A populated channel counts as first even when its timings cannot be read.
    if (values_[kFirstChannel] == 0xFFFFFFFFu) values_[kFirstChannel] = static_cast<uint32_t>(channel);
    if (!functions_ || !window || base == 0) continue;
    const ChannelFunction& f = (*functions_)[channel];
    // The window layout puts the bus at bit 20, the device at bit 15 and the function at bit 12.
    // Example: bus 255, device 20, function 1 add 0xFF00000 + 0xA0000 + 0x1000.
    const uint64_t function_base = base + (uint64_t{f.bus} << 20) + (uint64_t{f.device & 0x1F} << 15) +
                                   (uint64_t{f.function & 7} << 12);
    for (const TimingRow& row : Table()) {
      uint32_t dword = 0;
      if (Ring0::ReadPhysicalMemory(function_base + row.reg, &dword) == 4)
        channels_[channel][row.id] = dword >> row.shift & row.mask;
    }
  }
  values_[kMemoryType] = 1;
}

float Zq33Memory::ClockFactor() const {
  Tamber_ICCS::ClockSettings settings;
  if (clock_ != nullptr && clock_->GetFrequency(Tamber_ICCS::kUsageBaseClock, &settings) == Tamber_ICCS::kClockOk)
    return static_cast<float>(settings.frequency) / 100000000.0f;
  return 1.0f;
}

void Zq33Memory::ComputeDramClock() {
  auto ratio = values_.find(kMemoryRatio);
  if (ratio == values_.end() || reference_khz_ == 0) {
    values_.erase(kDramClock);
    return;
  }
  // Single precision, in this order.
  float khz = static_cast<float>(ratio->second) * static_cast<float>(reference_khz_);
  khz = khz * ClockFactor();
  khz = khz * 0.5f;
  SetDramClock(khz);
}

void Zq33Memory::RefreshDramClock() {
  // clock_ is null when the request register did not read, and then the clock stays absent.
  if (clock_ != nullptr) ComputeDramClock();
}

}  // namespace Tamber_Hardware_Memory
