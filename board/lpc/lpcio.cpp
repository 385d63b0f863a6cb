/*
 * Finds the board's sensor chips and owns them. The constructor takes the ISA-bus mutex and runs
 * Detect, which probes in this order: the Fintek Super I/O configuration pairs, the SMBus board
 * monitors, the NCT7802Y and the embedded controller, with each step gated on the board model.
 * Found chips are appended to chips_ in that order, and Fintek answers that cannot be used are
 * written to report_. Every configuration-port helper acts on probing_, so DetectFintek sets it
 * before calling any of them. config_ is set only after a Fintek chip has been constructed.
 */
#include "board/lpc/lpcio.h"

#include "board/lpc/chip_ids.h"
#include "board/lpc/ec.h"
#include "board/lpc/f718xx.h"
#include "board/lpc/smbus_monitors.h"
#include "common/text.h"
#include "hardware/driver/ring0.h"
#include "hardware/smbus/smbus.h"
#include "platform/platform.h"

namespace Tamber_Hardware_LPC {

namespace {

constexpr uint8_t kEnterKey = 0x87;
constexpr uint8_t kExitKey = 0xAA;

constexpr uint8_t kLpc1224IdentityNibble = 6;
// IDs read at the Zq16 address as high << 8 | low; any one of them makes DetectSmbusMonitor add a
// Zq16.
constexpr uint16_t kBoardMonitorIds[] = {0x4D15, 0x4D19, 0x4D1A};
constexpr uint8_t kNct7802yBases[] = {0x58, 0x5A};
// ProbeNct7802y may move a base up by this amount, so the addresses probed are 0x58 or 0x5C, and
// 0x5A or 0x5E.
constexpr uint8_t kNct7802yAlternateOffset = 4;
// Device-ID register values that are accepted once the vendor and chip ID have matched.
constexpr uint8_t kNct7802yDeviceIds[] = {0x20, 0x21};

bool SmbusPresent() {
  Tamber_Hardware::SMBus* bus = Tamber_Hardware::SMBus::GetInstance();
  return bus != nullptr && bus->IsPresent();
}

void SleepMs(uint32_t ms) { Tamber_Platform::Time().Sleep(ms); }

// A read repeated after a pause while it fails, at most `attempts` times.
bool ReadWithRetries(uint8_t address, uint8_t command, uint8_t& value, int attempts) {
  // With attempts 3, a byte that never arrives costs three reads and two 100 ms sleeps. No sleep
  // follows the last failure, and attempts 0 returns false without reading.
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) SleepMs(LPCIO::kRetrySleepMs);
    if (ReadMonitorByte(address, command, value)) return true;
  }
  return false;
}

}  // namespace

LPCIO::LPCIO(Tamber_Hardware::BoardModel board_model) : board_model_(board_model) {
  // Without the driver record nothing is probed and the chip list stays empty. The SMBus object is
  // asked for next, outside the mutex, before any probe reads through it.
  if (!Ring0::HasDriverRecord()) return;
  Tamber_Hardware::SMBus::GetInstance();
  Ring0::IsaBusGuard guard(kMutexWaitMs);
  // If the mutex is not obtained within kMutexWaitMs, no port is touched. Otherwise the guard
  // holds the mutex until the constructor returns, across every probe in Detect.
  if (!guard.ok()) return;
  Detect();
}

LPCIO::~LPCIO() = default;

void LPCIO::Detect() {
  DetectFintek(0x2E, 0x2F);
  DetectFintek(0x4E, 0x4F);
  // Example: model 0 probes only the Fintek pairs and the embedded controller. Model 2 adds the
  // SMBus monitors but no NCT7802Y. Models 7 to 10 skip the monitors and probe the NCT7802Y. Any
  // other nonzero model probes everything but the controller.
  const bool no_monitor_probe = board_model_ == 0 || (board_model_ >= 7 && board_model_ <= 10);
  if (!no_monitor_probe) DetectSmbusMonitor();
  if (board_model_ != 0 && board_model_ != 2) DetectNct7802y();
  if (board_model_ == 0) DetectEc();
}

void LPCIO::EnterConfig() {
  Ring0::WriteIoPortByte(probing_.index, kEnterKey);
  Ring0::WriteIoPortByte(probing_.index, kEnterKey);
}

void LPCIO::ExitConfig() { Ring0::WriteIoPortByte(probing_.index, kExitKey); }

uint8_t LPCIO::ReadConfig(uint8_t reg) {
  Ring0::WriteIoPortByte(probing_.index, reg);
  return Ring0::ReadIoPortByte(probing_.data);
}

void LPCIO::SelectDevice(uint8_t device) {
  Ring0::WriteIoPortByte(probing_.index, kLogicalDeviceSelect);
  Ring0::WriteIoPortByte(probing_.data, device);
}

// The high byte is read first; e.g. 0x02 and then 0x90 give 0x0290.
uint16_t LPCIO::ReadConfigWord(uint8_t high_register, uint8_t low_register) {
  const uint16_t high = ReadConfig(high_register);
  return static_cast<uint16_t>(high << 8 | ReadConfig(low_register));
}

void LPCIO::DetectFintek(uint16_t index_port, uint16_t data_port) {
  // Every configuration helper below uses probing_, so it must be set before the enter key goes
  // out.
  probing_ = {index_port, data_port};
  EnterConfig();
  const uint8_t id = ReadConfig(kChipIdRegister);
  const uint8_t revision = ReadConfig(kRevisionRegister);

  if (id != kFintekChipId) {
    // Configuration mode is left whatever answered, nothing at all included.
    ExitConfig();
    // An ID of 0x00 or 0xFF is taken as nothing answering and is left out of the report. Any other
    // ID is reported as id << 8 | revision; e.g. 0x12 with revision 0x03 gives 0x1203.
    if (id != 0x00 && id != 0xFF) ReportUnknown(static_cast<uint32_t>(id) << 8 | revision);
    return;
  }
  uint16_t chip = 0;
  // Only revisions 1 and 5 of the Fintek ID are used. Any other revision is reported as 0x10 << 8
  // | revision after configuration mode is left.
  if (revision == 1) {
    chip = kChipFintekRevision1;
  } else if (revision == 5) {
    chip = kChipF71889AD;
  } else {
    ExitConfig();
    ReportUnknown(static_cast<uint32_t>(kFintekChipId) << 8 | revision);
    return;
  }

  SelectDevice(kHardwareMonitorDevice);
  // The base address is read twice, 1 ms apart, while still in configuration mode. If the two
  // reads differ, the chip fails with an error report.
  const uint16_t first = ReadConfigWord(kBaseHighRegister, kBaseLowRegister);
  SleepMs(1);
  const uint16_t second = ReadConfigWord(kBaseHighRegister, kBaseLowRegister);
  const uint16_t vendor = ReadConfigWord(kVendorHighRegister, kVendorLowRegister);
  ExitConfig();

  if (first != second) {
    ReportChipError(chip, revision, "Error: Address verification failed\n");
    return;
  }
  uint16_t base = first;
  // A base whose low three bits are 5 is rounded down; e.g. 0x0295 becomes 0x0290. The check below
  // then requires at least 0x100 with bits 15:12 and 2:0 clear, so 0x0290 passes and 0x0294 fails.
  if ((base & 7) == 5) base = static_cast<uint16_t>(base & ~7);
  if (base < 0x100 || (base & 0xF007) != 0) {
    ReportChipError(chip, revision, Tamber::Text::Format("Error: Invalid address 0x%X\n", base));
    return;
  }
  if (vendor != kFintekVendor) {
    ReportChipError(chip, revision, Tamber::Text::Format("Error: Invalid vendor ID 0x%X\n", vendor));
    return;
  }
  // The chip keeps its base and configuration ports. config_ is replaced each time a chip is
  // added, so when both pairs hold a usable chip, the 0x4E/0x4F one wins.
  chips_.push_back(std::make_unique<F718XX>(chip, base, index_port, data_port));
  config_ = SuperIOConfig(probing_);
}

// Each unknown answer becomes one line naming the ports being probed, followed by an empty line.
void LPCIO::ReportUnknown(uint32_t value) {
  report_ += "Chip ID: Unknown ";
  report_ += "Winbond / Nuvoton / Fintek";
  Tamber::Text::AppendFormat(report_, " with ID 0x%X at 0x%X/0x%X\n", value, probing_.index, probing_.data);
  report_ += "\n";
}

void LPCIO::ReportChipError(uint16_t chip, uint8_t revision, const std::string& error) {
  Tamber::Text::AppendFormat(report_, "Chip ID: 0x%X\n", chip);
  Tamber::Text::AppendFormat(report_, "Chip revision: 0x%X\n", revision);
  report_ += error;
  report_ += "\n";
}

void LPCIO::DetectSmbusMonitor() {
  if (!SmbusPresent()) return;
  uint8_t identity = 0;
  // Any answer at the LPC1224 address ends the probe, so no Zq16 is looked for. Identity 0x36 (low
  // nibble 6) adds an LPC122x; 0x35 adds nothing.
  if (ReadMonitorByte(LPC122x::kAddress, LPC122x::kIdentity, identity)) {
    // Whatever answers here, no board monitor sits at 0x50.
    if ((identity & 0x0F) == kLpc1224IdentityNibble) chips_.push_back(std::make_unique<LPC122x>());
    return;
  }
  uint8_t low = 0, high = 0;
  // Both ID bytes must be read; e.g. low 0x15 and high 0x4D give 0x4D15, which is in
  // kBoardMonitorIds.
  if (!ReadMonitorByte(Zq16::kAddress, Zq16::kIdLow, low)) return;
  if (!ReadMonitorByte(Zq16::kAddress, Zq16::kIdHigh, high)) return;
  const uint16_t id = static_cast<uint16_t>(high << 8 | low);
  for (uint16_t known : kBoardMonitorIds) {
    if (id == known) {
      chips_.push_back(std::make_unique<Zq16>());
      return;
    }
  }
}

void LPCIO::DetectNct7802y() {
  // Each base is probed on its own, so up to two NCT7802Y chips can be added.
  for (uint8_t base : kNct7802yBases) {
    if (const std::optional<uint8_t> address = ProbeNct7802y(base))
      chips_.push_back(std::make_unique<NCT7802Y>(*address));
  }
}

std::optional<uint8_t> LPCIO::ProbeNct7802y(uint8_t base) {
  // A failed read at the base keeps the base. Only a readable chip ID other than kChipIdValue
  // moves the probe to base + 4.
  uint8_t address = base;
  uint8_t answer = 0;
  // Another chip at the base address moves the probe to the alternative one.
  if (ReadMonitorByte(base, NCT7802Y::kChipId, answer) && answer != NCT7802Y::kChipIdValue)
    address = static_cast<uint8_t>(base + kNct7802yAlternateOffset);

  // A failed bank read sleeps 100 ms, and the second failure gives up. An answer of 0xFF is read
  // again at once, and the ninth 0xFF gives up. The two counters are separate, so mixed failures
  // and 0xFF answers can each run to their own limit.
  int failures = 0, rereads = 0;
  uint8_t bank = 0;
  for (;;) {
    if (ReadMonitorByte(address, NCT7802Y::kBankSelect, bank)) {
      if (bank != 0xFF) break;
      if (++rereads > kMaxBankRereads) return std::nullopt;
      continue;
    }
    SleepMs(kRetrySleepMs);
    if (++failures >= kMaxBankReadFailures) return std::nullopt;
  }

  // With bank bit 0 set, the byte is written back with only that bit cleared; e.g. 0x03 becomes
  // 0x02. This is tried up to kMaxAttempts times, 100 ms apart, checking SMBus presence on each
  // attempt. A write that never succeeds drops the address.
  if (bank & 1) {
    Tamber_Hardware::SMBus* bus = Tamber_Hardware::SMBus::GetInstance();
    bool written = false;
    for (int attempt = 0; attempt < kMaxAttempts && !written; ++attempt) {
      if (attempt > 0) SleepMs(kRetrySleepMs);
      written = bus != nullptr && bus->IsPresent() &&
                bus->WriteByte(address, NCT7802Y::kBankSelect, static_cast<uint8_t>(bank & ~1));
    }
    if (!written) return std::nullopt;
  }

  uint8_t vendor = 0, chip = 0, device = 0;
  // Vendor, chip ID and device ID are each read with up to three attempts, and all three are read
  // before any is compared. One unreadable register or one mismatch returns none.
  if (!ReadWithRetries(address, NCT7802Y::kVendor, vendor, kMaxAttempts)) return std::nullopt;
  if (!ReadWithRetries(address, NCT7802Y::kChipId, chip, kMaxAttempts)) return std::nullopt;
  if (!ReadWithRetries(address, NCT7802Y::kDeviceId, device, kMaxAttempts)) return std::nullopt;
  if (vendor != NCT7802Y::kVendorValue || chip != NCT7802Y::kChipIdValue) return std::nullopt;
  if (device != kNct7802yDeviceIds[0] && device != kNct7802yDeviceIds[1]) return std::nullopt;
  return address;
}

void LPCIO::DetectEc() {
  // Both signature registers must match. Only board model 0 reaches this probe.
  if (EC::ReadRegister(EC::kSignature0) == EC::kSignatureValue0 &&
      EC::ReadRegister(EC::kSignature1) == EC::kSignatureValue1)
    chips_.push_back(std::make_unique<EC>());
}

}  // namespace Tamber_Hardware_LPC
