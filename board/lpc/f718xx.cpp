/*
 * Reads a Fintek hardware monitor through its base-relative index and data ports and converts raw
 * counts into volts, degrees and RPM. The constructor sizes the voltage, temperature and fan
 * arrays from the chip identifier. Update then fills them under the ISA-bus mutex, leaving any
 * input whose read fails at its previous value. GetReport dumps the 256 registers once the same
 * mutex is had.
 */
#include "board/lpc/f718xx.h"

#include "board/lpc/chip_ids.h"
#include "common/text.h"
#include "hardware/driver/ring0.h"

namespace Tamber_Hardware_LPC {

namespace {

// The F71858 has 3 voltages, 3 temperatures and 4 fans; the F71882 9, 3 and 4; the F71808E 9, 2
// and 3.
size_t VoltageCount(uint16_t chip) { return chip == kChipF71858 ? 3 : 9; }
size_t TemperatureCount(uint16_t chip) { return chip == kChipF71808E ? 2 : 3; }
size_t FanCount(uint16_t chip) { return chip == kChipF71882 || chip == kChipF71858 ? 4 : 3; }

// The F71808E has no seventh voltage input.
constexpr size_t kF71808EMissingInput = 6;
constexpr uint32_t kFanStopped = 0xFFF;

}  // namespace

float FintekVoltage(uint8_t count) {
  // Example: count 150 gives 1.2 V; count 0 gives 0.008 V.
  const uint8_t counted = count == 0 ? 1 : count;
  return static_cast<float>(counted) * 0.008f;
}

float FintekTemperature(uint8_t value) {
  return value >= 1 && value <= 126 ? static_cast<float>(value) : 0.0f;
}

float F71858Temperature(uint8_t mode, uint8_t high, uint8_t low) {
  if (high == 0xBB || high == 0xCC) return 0.0f;
  uint32_t sign = 0;
  // Mode 2 takes the sign from bit 7 of high, mode 3 from bit 0 of low, and modes 0 and 1 add
  // none.
  switch (mode & 3) {
    case 2: sign = static_cast<uint32_t>(high & 0x80) << 8; break;
    case 3: sign = static_cast<uint32_t>(low & 1) << 15; break;
    default: break;
  }
  // high << 7 puts high at bits 7-14, the mask keeps bits 4-15, and bits 5-7 of low fill bits 4-6.
  // Example: mode 0, high 0x32, low 0x80 gives 0x1900 | 0x40 = 6464.
  const uint32_t bits = ((static_cast<uint32_t>(high) << 7 | sign) & 0xFFF0) | ((low >> 1) & 0x70);
  const auto value = static_cast<int16_t>(static_cast<uint16_t>(bits));
  // 6464 x 1/128 = 50.5 degrees. With mode 2, high 0x80 and low 0, the bits are 0xC000, which is
  // -16384 as int16_t, so -128 degrees.
  return static_cast<float>(value) * 0.0078125f;
}

float FintekFanRpm(uint32_t count) {
  // Example: count 1500 gives 1000 RPM.
  if (count == 0 || count >= kFanStopped) return 0.0f;
  return 1500000.0f / static_cast<float>(count);
}

F718XX::F718XX(uint16_t chip, uint16_t base, uint16_t index_port, uint16_t data_port)
    : ISuperIO(chip, VoltageCount(chip), TemperatureCount(chip), FanCount(chip)),
      base_(base),
      ports_{index_port, data_port} {}

std::optional<uint8_t> F718XX::ReadRegister(uint8_t reg) const {
  if (!Ring0::WriteIoPortByte(static_cast<uint16_t>(base_ + kIndexOffset), reg)) return std::nullopt;
  return Ring0::ReadIoPortByteChecked(static_cast<uint16_t>(base_ + kDataOffset));
}

void F718XX::Update() {
  Ring0::IsaBusGuard guard(kUpdateWaitMs);
  if (!guard.ok()) return;
  const auto read = [this](uint8_t reg) { return ReadRegister(reg); };

  for (size_t i = 0; i < voltages_.size(); ++i) {
    // The F71808E's seventh slot is set to 0 V without a read.
    if (chip_ == kChipF71808E && i == kF71808EMissingInput) {
      voltages_[i] = 0.0f;
      continue;
    }
    if (const auto count = read(static_cast<uint8_t>(kVoltageBase + i))) voltages_[i] = FintekVoltage(*count);
  }

  for (size_t i = 0; i < temperatures_.size(); ++i) {
    // The F71858 needs mode, high and low together; when any of the three is missing the old
    // temperature stays.
    if (chip_ == kChipF71858) {
      // The mode is read again for every input.
      const auto bytes = ReadAll<3>({kF71858TemperatureMode, static_cast<uint8_t>(kF71858TemperatureBase + 2 * i),
                                     static_cast<uint8_t>(kF71858TemperatureBase + 2 * i + 1)},
                                    read);
      // Only bits 1:0 of the mode byte are passed.
      if (bytes) temperatures_[i] = F71858Temperature((*bytes)[0] & 3, (*bytes)[1], (*bytes)[2]);
    } else if (const auto value = read(static_cast<uint8_t>(kTemperatureBase + 2 * i))) {
      temperatures_[i] = FintekTemperature(*value);
    }
  }

  for (size_t i = 0; i < fans_.size(); ++i) {
    // High byte first; e.g. high 0x05 and low 0xDC give count 1500, so 1000 RPM.
    const auto bytes = ReadAll<2>({kFanCountHigh[i], static_cast<uint8_t>(kFanCountHigh[i] + 1)}, read);
    if (bytes) fans_[i] = FintekFanRpm(uint32_t{(*bytes)[0]} * 256 + (*bytes)[1]);
  }
}

void F718XX::GetReport(std::string& report) {
  report += "LPC F718XX\n\n";
  // The base is printed before the mutex is tried, so it appears even when the dump is skipped.
  Tamber::Text::AppendFormat(report, "Base Adress: 0x%04X\n\n", base_);

  Ring0::IsaBusGuard guard(kReportWaitMs);
  if (!guard.ok()) return;

  report += "Hardware Monitor Registers\n\n";
  report += "      00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n\n";
  // 16 rows of 16 cover registers 0x00 to 0xFF; each cell is one index and data access, and a
  // failed read prints 00.
  for (unsigned row = 0; row < 16; ++row) {
    Tamber::Text::AppendFormat(report, " %02X  ", row * 16);
    for (unsigned column = 0; column < 16; ++column)
      Tamber::Text::AppendFormat(report, " %02X", ReadByte(static_cast<uint8_t>(row * 16 + column)));
    report += "\n";
  }
  report += "\n";
}

}  // namespace Tamber_Hardware_LPC
