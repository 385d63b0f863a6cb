/*
 * Maps processor-voltage mode codes to the field of the overclocking-mailbox domain word that they
 * change and to the override bit they set. It implements the voltage control for one plane on that
 * mapping. A write first reads the current domain word and replaces only the chosen field and bit
 * 20, so the rest of the word survives. A read decodes the field back into a table entry and moves
 * the in-memory mode to whichever pair member matches the override bit the processor holds. Also
 * probes PCI for the integrated graphics device.
 */
#include "hardware/cpu/haswell_voltage.h"

#include <array>

#include "hardware/driver/oc_mailbox.h"
#include "hardware/driver/ring0.h"

namespace Tamber_Hardware_CPU {
namespace {

using Tamber_Hardware::ControlMode;

// Codes 2 to 30: the field (T target, O offset) and bit 20.
constexpr std::array<ProcessorModeField, 29> kModeFields = {{
    {true, false},  {true, true},                                    // 2, 3
    {false, true},  {false, false},                                  // 4, 5
    {false, false},                                                  // 6
    {true, true},   {true, false},   {false, true},  {false, false},  // 7-10
    {true, false},  {true, true},    {false, false}, {false, true},   // 11-14
    {true, true},   {true, false},   {false, true},  {false, false},  // 15-18
    {true, false},  {true, true},    {false, false}, {false, true},   // 19-22
    {true, true},   {true, false},   {false, true},  {false, false},  // 23-26
    {true, false},  {true, true},    {false, false}, {false, true},   // 27-30
}};

// Used by ReadBack to test the override bit in the word as read.
constexpr uint32_t kOverrideBit = 1u << 20;

// Builds the millivolt-to-register table over the range at the given step, encoding each value
// with Ring0::MillivoltsToOcCode.
std::vector<Tamber_Hardware::VoltageRegPair> BuildTable(int32_t minimum_mv, int32_t maximum_mv, int32_t step_mv) {
  return Tamber_Hardware::BuildVoltageTable(minimum_mv, maximum_mv, step_mv, false,
                                            [](int32_t mv) { return Ring0::MillivoltsToOcCode(mv); });
}

}  // namespace

// Code c maps to entry c - 2: mode 7 gives entry 5, {true, true}, the target field with bit 20
// set. Codes below 2 or above 30 give no field.
std::optional<ProcessorModeField> ProcessorModeFieldOf(ControlMode mode) {
  if (mode < 2 || mode > 30) return std::nullopt;
  return kModeFields[static_cast<size_t>(mode - 2)];
}

HaswellVoltage::HaswellVoltage(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings,
                               VoltagePlane plane, int32_t minimum_mv, int32_t maximum_mv, int32_t step_mv,
                               int32_t default_mv, ControlMode default_mode)
    : VoltageControl(sensor, kName, settings, Tamber_Hardware::kProcessorPolicy,
                     {minimum_mv, maximum_mv, default_mv, default_mode}, BuildTable(minimum_mv, maximum_mv, step_mv)),
      plane_(plane) {}

bool HaswellVoltage::WriteVoltage(int32_t millivolts) {
  // Zero skips the range check.
  if (millivolts != 0 && !InRange(millivolts)) return false;
  const std::optional<ProcessorModeField> field = ProcessorModeFieldOf(mode());
  if (!field) return false;
  uint32_t word = 0;
  // Read-modify-write: if the read fails, nothing is written.
  if (!Ring0::ReadOcMailbox(Ring0::kOcReadDomainConfig, plane_, &word)) return false;
  // The field helpers return nothing when the value does not fit the field, and then the write is
  // refused.
  const std::optional<uint32_t> changed = field->target ? Ring0::WithOcTargetMillivolts(word, millivolts)
                                                        : Ring0::WithOcOffsetMillivolts(word, millivolts);
  if (!changed) return false;
  return Ring0::WriteOcMailbox(Ring0::kOcWriteDomainConfig, plane_, Ring0::WithOcOverride(*changed, field->override_bit));
}

std::optional<int32_t> HaswellVoltage::ReadBack() {
  const std::optional<ProcessorModeField> field = ProcessorModeFieldOf(mode());
  uint32_t word = 0;
  // The field is chosen from the mode at entry, and that same field is decoded below even if the
  // loop changes the mode.
  if (!field || !Ring0::ReadOcMailbox(Ring0::kOcReadDomainConfig, plane_, &word)) return std::nullopt;
  // The pair member whose bit 20 the processor holds; a mode without a pair
  // (6) stays.
  const bool override_bit = (word & kOverrideBit) != 0;
  // Only the first pair member whose bit 20 matches the word is taken; the settings are not
  // changed.
  for (ControlMode member : ControlModePair(GetPolicy(), mode())) {
    const std::optional<ProcessorModeField> other = ProcessorModeFieldOf(member);
    if (other && other->override_bit == override_bit) {
      SetModeInMemory(member);
      break;
    }
  }
  const Ring0::OcDomainConfig config = Ring0::DecodeOcDomainConfig(word);
  const int32_t code = field->target ? config.target_code : config.offset_code;
  // A code the table does not hold yields whatever FindCode gives for a miss.
  return FindCode(static_cast<uint16_t>(code));
}

bool HasIntegratedGraphics() {
  constexpr uint32_t kGraphicsAddress = 0x0010;  // 0:2.0
  uint16_t vendor = 0;
  // A failed config read counts as no graphics device.
  return Ring0::ReadPciConfigWord(kGraphicsAddress, 0x00, &vendor) && vendor == 0x8086;
}

}  // namespace Tamber_Hardware_CPU
