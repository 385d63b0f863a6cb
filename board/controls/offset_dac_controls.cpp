#include "board/controls/offset_dac_controls.h"

namespace Tamber_Hardware_LPC {
namespace {

using Tamber_Hardware::VoltageRegPair;

// floor(step × count × R / 1000) in integers; every board value stays far
// below 2^31, the product is taken in 64 bits all the same.
int32_t Offset(int32_t step, int32_t count, int32_t resistance) {
  return static_cast<int32_t>(static_cast<int64_t>(step) * count * resistance / 1000);
}

// The table from the minimum to the maximum: an entry wherever the code
// changes; values without a code are left out.
template <class CodeOf>
std::vector<VoltageRegPair> BuildTable(int32_t minimum_mv, int32_t maximum_mv, CodeOf code_of) {
  std::vector<VoltageRegPair> table;
  for (int32_t mv = minimum_mv; mv <= maximum_mv; ++mv) {
    const std::optional<uint8_t> code = code_of(mv);
    if (code && (table.empty() || table.back().code != *code)) table.push_back({mv, *code});
  }
  // A range that no count reaches still offers its minimum, which every
  // write then refuses.
  if (table.empty()) table.push_back({minimum_mv, 0});
  return table;
}

constexpr int kF72262Counts = 64;
constexpr int kUp1816pCounts = 128;

}  // namespace

// --- OffsetDacControl -------------------------------------------------------

OffsetDacControl::OffsetDacControl(const Tamber_Hardware::ISensor& sensor, std::string_view name,
                                   Tamber_Hardware::ISettings* settings, uint8_t address, uint8_t reg,
                                   int32_t minimum_mv, int32_t maximum_mv, int32_t base_mv, int32_t default_mv,
                                   std::vector<VoltageRegPair> table)
    : SmbusChipControl(sensor, name, settings, Tamber_Hardware::kResettingPolicy,
                       {minimum_mv, maximum_mv, default_mv, 0}, std::move(table), address),
      register_(reg),
      base_mv_(base_mv) {}

bool OffsetDacControl::WriteVoltage(int32_t millivolts) {
  if (!InRange(millivolts) || !CodeOf(millivolts)) return false;
  return WriteByte(register_, static_cast<uint8_t>(FloorEntry(millivolts).code));
}

std::optional<int32_t> OffsetDacControl::ReadBack() {
  if (!BusPresent()) return std::nullopt;
  const std::optional<uint8_t> code = ReadByte(register_);
  return code ? FindCode(*code) : std::nullopt;
}

// --- F72262 -----------------------------------------------------------------

int32_t F72262::OutputOf(uint8_t code, int32_t base_mv, int32_t resistance) {
  const bool coarse = (code & 0x80) != 0;
  const int32_t count = code & 0x3F;
  if (code & 0x40) return base_mv - Offset(coarse ? 400 : 50, count, resistance);
  return base_mv + Offset(coarse ? 200 : 10, count, resistance);
}

std::optional<uint8_t> F72262::VoltageToCode(int32_t millivolts, int32_t base_mv, int32_t resistance) {
  // Every code of both ranges in both directions; the fine range first, so
  // that it wins where the two produce one voltage.
  // More than one coarse step above the last count is beyond the chip.
  if (millivolts >= base_mv + Offset(200, kF72262Counts, resistance)) return std::nullopt;
  std::optional<uint8_t> best;
  int32_t best_output = 0;
  for (uint8_t range : {0x00, 0x80}) {
    for (uint8_t direction : {0x00, 0x40}) {
      for (int count = 0; count < kF72262Counts; ++count) {
        const auto code = static_cast<uint8_t>(range | direction | count);
        const int32_t output = OutputOf(code, base_mv, resistance);
        if (output <= millivolts && (!best || output > best_output)) best = code, best_output = output;
      }
    }
  }
  return best;
}

F72262::F72262(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
               uint8_t reg, int32_t minimum_mv, int32_t maximum_mv, int32_t base_mv, int32_t resistance)
    : OffsetDacControl(sensor, "F72262", settings, address, reg, minimum_mv, maximum_mv, base_mv, base_mv,
                       BuildTable(minimum_mv, maximum_mv,
                                  [=](int32_t mv) { return VoltageToCode(mv, base_mv, resistance); })),
      resistance_(resistance) {}

// --- UP1816P ----------------------------------------------------------------

std::optional<uint8_t> UP1816P::VoltageToCode(int32_t millivolts, int32_t base_mv, int32_t polarity) {
  const bool at_or_above = millivolts >= base_mv;
  // Polarity 1: bit 7 clear at or above the base; polarity 0: the reverse.
  const uint8_t direction = (at_or_above == (polarity != 0)) ? 0x00 : 0x80;
  if (at_or_above) {
    // The count below the first whose output exceeds the request; count 128
    // stands for "past the last", so the last count serves up to one step
    // beyond its own output.
    for (int count = 1; count <= kUp1816pCounts; ++count)
      if (base_mv + Offset(10, count, kResistance) > millivolts) return static_cast<uint8_t>(direction | (count - 1));
  } else {
    for (int count = 0; count < kUp1816pCounts; ++count)
      if (base_mv - Offset(10, count, kResistance) <= millivolts) return static_cast<uint8_t>(direction | count);
  }
  return std::nullopt;  // beyond the last count
}

UP1816P::UP1816P(const Tamber_Hardware::ISensor& sensor, Tamber_Hardware::ISettings* settings, uint8_t address,
                 uint8_t reg, int32_t minimum_mv, int32_t maximum_mv, int32_t base_mv, int32_t polarity)
    : OffsetDacControl(sensor, "UP1816P", settings, address, reg, minimum_mv, maximum_mv, base_mv,
                       base_mv > minimum_mv ? base_mv : minimum_mv,
                       BuildTable(minimum_mv, maximum_mv,
                                  [=](int32_t mv) { return VoltageToCode(mv, base_mv, polarity); })),
      polarity_(polarity) {}

}  // namespace Tamber_Hardware_LPC
