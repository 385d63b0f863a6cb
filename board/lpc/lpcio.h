#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/lpc/isuperio.h"
#include "board/lpc/superio_config.h"
#include "hardware/types.h"

namespace Tamber_Hardware_LPC {

// The board sensor-chip detector. Its constructor probes, once and in a
// fixed order, every place a supported chip can sit: the Super I/O
// configuration pairs 0x2E/0x2F and 0x4E/0x4F (Fintek), the SMBus board
// monitors (0x92, 0x50), the NCT7802Y addresses and the embedded controller,
// with the ISA-bus mutex held throughout (at most 100 ms of waiting; without
// it nothing is probed). It owns the chips it finds and keeps a text for
// every Fintek chip it saw but could not use.
class LPCIO {
 public:
  static constexpr uint32_t kMutexWaitMs = 100;

  // Configuration registers of the Fintek probe.
  static constexpr uint8_t kLogicalDeviceSelect = 0x07;
  static constexpr uint8_t kChipIdRegister = 0x20;
  static constexpr uint8_t kRevisionRegister = 0x21;
  static constexpr uint8_t kVendorHighRegister = 0x23;
  static constexpr uint8_t kVendorLowRegister = 0x24;
  static constexpr uint8_t kBaseHighRegister = 0x60;
  static constexpr uint8_t kBaseLowRegister = 0x61;
  static constexpr uint8_t kHardwareMonitorDevice = 4;
  static constexpr uint8_t kFintekChipId = 0x10;
  static constexpr uint16_t kFintekVendor = 0x1934;

  // NCT7802Y probe: two failed bank-register reads give an address up (each
  // followed by a 100 ms sleep); the other repeats are bounded too.
  static constexpr uint32_t kRetrySleepMs = 100;
  static constexpr int kMaxBankReadFailures = 2;
  static constexpr int kMaxBankRereads = 8;  // answers of 0xFF read again at once
  static constexpr int kMaxAttempts = 3;     // bank write, each identification read

  explicit LPCIO(Tamber_Hardware::BoardModel board_model);
  ~LPCIO();

  LPCIO(const LPCIO&) = delete;
  LPCIO& operator=(const LPCIO&) = delete;

  // The chips found, in detection order.
  const std::vector<std::unique_ptr<ISuperIO>>& GetChips() const { return chips_; }
  // What was seen but not used; empty when every chip was usable.
  const std::string& GetReport() const { return report_; }
  Tamber_Hardware::BoardModel GetBoardModel() const { return board_model_; }

  // The configuration ports of the last Fintek chip constructed; "no Super
  // I/O" (every operation fails) when none was.
  SuperIOConfig GetSuperIOConfig() const { return config_; }

 private:
  void Detect();
  void DetectFintek(uint16_t index_port, uint16_t data_port);
  void DetectSmbusMonitor();
  void DetectNct7802y();
  void DetectEc();
  // Probes one base address; the chip's address when it is an NCT7802Y.
  std::optional<uint8_t> ProbeNct7802y(uint8_t base);

  void EnterConfig();
  void ExitConfig();
  uint8_t ReadConfig(uint8_t reg);
  void SelectDevice(uint8_t device);
  uint16_t ReadConfigWord(uint8_t high_register, uint8_t low_register);

  void ReportUnknown(uint32_t value);
  void ReportChipError(uint16_t chip, uint8_t revision, const std::string& error);

  std::vector<std::unique_ptr<ISuperIO>> chips_;
  Tamber_Hardware::BoardModel board_model_;
  std::string report_;
  SuperIOPorts probing_{};
  SuperIOConfig config_;
};

}  // namespace Tamber_Hardware_LPC
