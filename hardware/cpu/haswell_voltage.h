#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hardware/control/voltage_control.h"
#include "hardware/types.h"

namespace Tamber_Hardware_CPU {

// What a processor-voltage mode code writes: the target or the offset field
// of the domain word, and the override bit (bit 20). Codes 2 to 30; none for
// any other code.
struct ProcessorModeField {
  bool target;
  bool override_bit;
};
std::optional<ProcessorModeField> ProcessorModeFieldOf(Tamber_Hardware::ControlMode mode);

// One voltage field of one overclocking-mailbox domain: the target or the
// offset, chosen by the mode, with the mode's override bit. Reads and writes
// the domain word with commands 0x10 and 0x11 and changes only its field and
// bit 20.
class HaswellVoltage final : public Tamber_Hardware::VoltageControl {
 public:
  static constexpr const char* kName = "HaswellVoltage";

  HaswellVoltage(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, VoltagePlane plane,
                 int32_t minimum_mv, int32_t maximum_mv, int32_t step_mv, int32_t default_mv,
                 Tamber_Hardware::ControlMode default_mode);

  VoltagePlane GetPlane() const { return plane_; }

 private:
  // 0 mV is always accepted (it releases a target to the processor); other
  // values must lie in the range and fit their field.
  bool WriteVoltage(int32_t millivolts) override;
  // Learns the mode within its pair from bit 20 (in memory only).
  std::optional<int32_t> ReadBack() override;

  VoltagePlane plane_;
};

// One processor voltage control sensor and the control it carries, if any.
struct ProcessorControlRow {
  int32_t index;
  std::string name;
  bool has_control;
  VoltagePlane plane;
  int32_t minimum_mv, maximum_mv, step_mv, default_mv;
  Tamber_Hardware::ControlMode default_mode;
};

// The control sensors an Intel processor offers, in creation order, by
// microarchitecture, board model, SMBIOS OEM digit, core count and whether
// the integrated graphics device is there.
std::vector<ProcessorControlRow> ProcessorVoltageControlRows(Microarchitecture microarchitecture,
                                                             Tamber_Hardware::BoardModel board, uint32_t oem_digit,
                                                             int32_t core_count, bool integrated_graphics);

// True when PCI 0:2.0 reports Intel's vendor id (0x8086).
bool HasIntegratedGraphics();

}  // namespace Tamber_Hardware_CPU
