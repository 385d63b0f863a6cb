#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/lpc/isuperio.h"

namespace Tamber_Hardware_LPC {

// The hardware monitor of a Fintek Super I/O chip, read through its index
// (base + 5) and data (base + 6) ports while the ISA-bus mutex is held.
class F718XX final : public ISuperIO {
 public:
  static constexpr uint16_t kIndexOffset = 5;
  static constexpr uint16_t kDataOffset = 6;

  // Hardware-monitor registers.
  static constexpr uint8_t kVoltageBase = 0x20;            // + i, 8 mV per count
  static constexpr uint8_t kF71858TemperatureMode = 0x69;  // bits 1:0
  static constexpr uint8_t kF71858TemperatureBase = 0x70;  // high 0x70 + 2i, low 0x71 + 2i
  static constexpr uint8_t kTemperatureBase = 0x72;        // + 2i, degrees
  static constexpr uint8_t kFanCountHigh[4] = {0xA0, 0xB0, 0xC0, 0xD0};  // low byte at + 1

  // The ISA-bus mutex waits: one update, one report.
  static constexpr uint32_t kUpdateWaitMs = 10;
  static constexpr uint32_t kReportWaitMs = 100;

  // `chip` is one of the Fintek identifiers (0x0507, 0x0541, 0x0901, 0x1001,
  // 0x1005); `base` the hardware-monitor base port; the configuration pair
  // is where the chip was found.
  F718XX(uint16_t chip, uint16_t base, uint16_t index_port, uint16_t data_port);

  uint16_t GetBase() const { return base_; }
  std::optional<SuperIOPorts> GetConfigPorts() const override { return ports_; }

  // Register number to base + 5, then base + 6 is read. None when either
  // access fails: after a failed index write the data port would answer for
  // whichever register was selected before.
  std::optional<uint8_t> ReadRegister(uint8_t reg) const;
  // ReadRegister for the report's dump, which shows a failed read as 0.
  uint8_t ReadByte(uint8_t reg) const { return ReadRegister(reg).value_or(0); }

  // Skipped, values kept, when the ISA-bus mutex is not had within 10 ms.
  // An input any of whose register reads fails keeps its value; the others
  // are read as usual.
  void Update() override;
  // Title and base; the register dump only when the ISA-bus mutex is had
  // within 100 ms.
  void GetReport(std::string& report) override;

 private:
  uint16_t base_;
  SuperIOPorts ports_;
};

// Conversions, each as the chip encodes its readings.
// A count of 1 to 255 is count x 8 mV; a count of 0 reads as a count of 1.
float FintekVoltage(uint8_t count);
// Degrees for a reading of 1 to 126; 0 otherwise.
float FintekTemperature(uint8_t value);
// The F71858's temperature from its mode (bits 1:0 of register 0x69) and the
// high and low bytes, in 1/128 degree steps; high bytes 0xBB and 0xCC give 0.
float F71858Temperature(uint8_t mode, uint8_t high, uint8_t low);
// 1500000 / count RPM; 0 for a count of 0 and for 0xFFF or more (stopped).
float FintekFanRpm(uint32_t count);

}  // namespace Tamber_Hardware_LPC
