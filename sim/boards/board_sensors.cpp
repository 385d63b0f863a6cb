/*
 * Describes, per board model, which monitoring chips sit where and how each rail reaches a chip
 * pin, then simulates the readings and feeds them to those chips. DescribeBoardSensors builds a
 * BoardSensors table. BoardPhysics turns that table and a seed into rail volts, temperatures and
 * fan speeds for any step, keeping no state between calls. BoardSensorSet::Attach attaches the
 * chips the table names, and Apply pushes one step's values through each rail's pin network into
 * them. The port chips' devices call Advance when the program starts a new pass over a chip's
 * registers, and DriveRail lets another source set a rail's voltage in place of its nominal.
 */
#include "sim/boards/board_sensors.h"

#include <bitset>
#include <cmath>
#include <numbers>

#include "sim/machine.h"
#include "sim/smbus/host_controller.h"
#include "sim/smbus/sensor_monitors.h"
#include "sim/superio/superio_chip.h"

namespace Tamber_Sim {
namespace {

using enum SensorChipSlot;

constexpr uint16_t kFintekIndexPort = 0x2E;
// Base written into the Fintek configuration chip's state; Attach puts the hardware monitor's
// ports at this base + 5, so the two agree.
constexpr uint16_t kFintekBase = 0x0A00;
constexpr uint16_t kEcIndexPort = 0x4E;
// Register numbers inside the EC Super I/O. EcKey counts a data-port read as a RAM read only when
// the index is kEcWindowAccess and the window select holds kEcWindowData.
constexpr uint8_t kEcWindowData = 0x12;
constexpr uint8_t kEcWindowAccess = 0x2F;

// No network: top 0 and bottom 1, so PinVolts returns the rail voltage itself.
PinNetwork Direct() { return {}; }
// A divider of `top` over `bottom` to ground.
PinNetwork Divider(double top, double bottom) { return {top, bottom, 0.0}; }
// A divider whose overall ratio rail / pin is `ratio` (resistors whose real
// values differ from their marking).
PinNetwork Ratio(double ratio) { return {ratio - 1.0, 1.0, 0.0}; }
// The bottom resistor returns to `reference` instead of ground.
PinNetwork Offset(double top, double bottom, double reference) { return {top, bottom, reference}; }

// The three temperatures and three fans sit on inputs 0-2 with these resting values. Each
// reading's position in its list is its noise channel in BoardPhysics, so the order of adds fixes
// each reading's drift.
void AddFintekCommon(BoardSensors& s) {
  s.fintek = true;
  s.temperatures.insert(s.temperatures.end(), {{kFintek, 0, 45.0}, {kFintek, 1, 52.0}, {kFintek, 2, 34.0}});
  s.fans.insert(s.fans.end(), {{kFintek, 0, 1450.0}, {kFintek, 1, 1180.0}, {kFintek, 2, 920.0}});
}

void AddRails(BoardSensors& s, std::initializer_list<BoardRail> rails) { s.rails.insert(s.rails.end(), rails); }

// Three fans on inputs 0-2 of the given NCT chip. A board with both NCT chips calls this once per
// chip, so each chip gets its own three.
void AddNctFans(BoardSensors& s, SensorChipSlot slot) {
  s.fans.insert(s.fans.end(), {{slot, 0, 1020.0}, {slot, 1, 860.0}, {slot, 2, 1310.0}});
}

// Fintek inputs shared by most boards: 3.3 V and 3.3 V standby over equal
// resistors, 12 V and 5 V over their dividers.
BoardRail Vcc3(unsigned input = 0) { return {kFintek, input, "3.3V", 3.3, Divider(150, 150)}; }
BoardRail Vsb3(unsigned input = 7) { return {kFintek, input, "3.3V standby", 3.3, Divider(150, 150)}; }
// 12 V over 200000/24300: the pin sees 12 × 24300 / 224300 ≈ 1.30 V.
BoardRail Rail12V() { return {kFintek, 6, "12V", 12.0, Divider(200000, 24300)}; }
// A positive `ratio` replaces the marked 200000/47000 divider with a measured rail/pin ratio. The
// default 0 keeps the marked one, which gives 5 × 47000 / 247000 ≈ 0.95 V at the pin.
BoardRail Rail5V(double ratio = 0.0) {
  return {kFintek, 3, "5V", 5.0, ratio > 0.0 ? Ratio(ratio) : Divider(200000, 47000)};
}
// Battery on input 8, halved like the 3.3 V rails: 3.0 V gives 1.5 V at the pin.
BoardRail Battery() { return {kFintek, 8, "VBAT", 3.0, Divider(150, 150)}; }

}  // namespace

// Each case appends rails in the order given, and that order is the rail index BoardPhysics and
// DriveRail use, so reordering a board's rails changes its noise. A model with no case gets an
// empty table, and Attach then attaches nothing.
BoardSensors DescribeBoardSensors(int model) {
  BoardSensors s;
  switch (model) {
    case 0:
      s.ec = true;
      // Board 0 carries only the embedded controller, and every rail reaches it unscaled.
      AddRails(s, {{kEc, 2, "VCORE", 1.20, Direct()},       {kEc, 3, "VDIMM", 1.20, Direct()},
                   {kEc, 4, "5V", 5.0, Direct()},           {kEc, 5, "VPCH", 1.0, Direct()},
                   {kEc, 6, "12V", 12.0, Direct()},         {kEc, 7, "3.3V", 3.3, Direct()},
                   {kEc, 8, "VSA", 1.05, Direct()},         {kEc, 9, "VCCIO", 0.95, Direct()},
                   {kEc, 10, "VCCST", 1.0, Direct()},       {kEc, 11, "VCCPLL", 1.2, Direct()},
                   {kEc, 12, "VCCPLL OC", 1.2, Direct()},   {kEc, 13, "VGT", 1.1, Direct()},
                   {kEc, 18, "5V dual", 5.0, Direct()},     {kEc, 19, "12V CPU filtered", 12.0, Direct()}});
      s.temperatures = {{kEc, 0, 44.0}, {kEc, 1, 50.0}, {kEc, 2, 33.0}};
      // Eight EC fans, each resting 110 RPM above the last: fan 0 rests at 900 and fan 7 at 1670.
      for (unsigned fan = 0; fan < 8; ++fan) s.fans.push_back({kEc, fan, 900.0 + 110.0 * fan});
      break;
    case 1:
    case 3:
    case 4:
    case 5:
      AddFintekCommon(s);
      // Fintek inputs 0-4, 6 and 7 carry rails, and input 5 has none on these boards. VPCH rests
      // at 1.05 V on board 1 and at 1.0 V on boards 3, 4 and 5.
      AddRails(s, {Vcc3(), {kFintek, 1, "VCORE", 1.20, Direct()}, {kFintek, 2, "VDIMM", 1.20, Direct()}, Rail5V(),
                   {kFintek, 4, "VPCH", model == 1 ? 1.05 : 1.0, Direct()}, Rail12V(), Vsb3()});
      // Boards 1 and 3 read VCCST on the SMBus board monitor; boards 4 and 5 read it on the far
      // NCT chip instead (below).
      if (model == 1 || model == 3) {
        s.board_monitor = true;
        AddRails(s, {{kBoardMonitor, 0, "VCCPLL", 1.2, Direct()},
                     {kBoardMonitor, 1, "VCCPLL OC", 1.2, Direct()},
                     {kBoardMonitor, 2, "VCCST", 1.0, Direct()}});
      }
      s.nct_far = 0x5A;
      AddRails(s, {{kNctFar, 1, "VCCIO", 0.95, Direct()}, {kNctFar, 3, "VSA", 1.05, Direct()}});
      // Board 1 has no VGT input.
      if (model != 1) AddRails(s, {{kNctFar, 2, "VGT", 1.1, Direct()}});
      if (model == 4 || model == 5) AddRails(s, {{kNctFar, 4, "VCCST", 1.0, Direct()}});
      AddNctFans(s, kNctFar);
      break;
    case 2:
    case 6:
      AddFintekCommon(s);
      // Board 2's memory rail takes 1.25 V or 1.35 V.
      AddRails(s, {Vcc3(), {kFintek, 1, "VCORE", 1.20, Direct()},
                   {kFintek, 2, "VDIMM", model == 2 ? 1.25 : 1.20, Direct()}, {kFintek, 3, "VPCH", 1.05, Direct()},
                   Vsb3()});
      break;
    case 7:
    case 8:
      AddFintekCommon(s);
      // These boards read VIN, both DIMM rails and VPCH through networks whose bottom resistor
      // returns to a negative reference. For VPCH, 1 over 10000 to -160 V gives (1.0 × 10000 −
      // 160) / 10001 ≈ 0.984 V at the pin.
      AddRails(s, {Vcc3(),
                   {kFintek, 1, "VIN", 1.80, Offset(1100, 2000, -0.073)},
                   {kFintek, 2, "VDIMM AB", 1.20, Offset(47000, 100000, -0.028)},
                   {kFintek, 5, "VDIMM CD", 1.20, Offset(47000, 100000, -0.002)},
                   {kFintek, 4, "VPCH", 1.0, Offset(1, 10000, -160)},
                   Rail5V(),
                   Rail12V(),
                   Vsb3()});
      // Two NCT chips at 0x58 and 0x5A, each with its own three fans.
      s.nct_near = 0x58;
      s.nct_far = 0x5A;
      // Board 7's overclocking PLL rail runs at its regulator's own 1.272 V.
      AddRails(s, {{kNctNear, 1, "VCCIO", 0.95, Direct()}, {kNctNear, 3, "VSA", 1.05, Direct()},
                   {kNctNear, 4, "VCCST", 1.0, Direct()}, {kNctFar, 4, "VCCPLL", 1.2, Direct()},
                   {kNctFar, 1, "VCCPLL OC", model == 7 ? 1.272 : 1.2, Direct()}});
      AddNctFans(s, kNctNear);
      AddNctFans(s, kNctFar);
      break;
    case 9:
    case 10:
      AddFintekCommon(s);
      // Same inputs as boards 7 and 8, but with plain dividers to ground.
      AddRails(s, {Vcc3(), {kFintek, 1, "VIN", 1.80, Divider(1100, 2000)},
                   {kFintek, 2, "VDIMM AB", 1.20, Divider(47000, 100000)},
                   {kFintek, 5, "VDIMM CD", 1.20, Divider(47000, 100000)}, {kFintek, 4, "VPCH", 1.0, Direct()},
                   Rail5V(), Rail12V(), Vsb3()});
      s.nct_near = 0x58;
      s.nct_far = 0x5A;
      AddRails(s, {{kNctNear, 1, "VCCIO", 0.95, Direct()}, {kNctNear, 3, "VSA", 1.05, Direct()},
                   {kNctNear, 4, "VCCST", 1.0, Direct()}, {kNctFar, 4, "VCCPLL", 1.2, Direct()},
                   {kNctFar, 1, "VCCPLL OC", 1.2, Direct()}});
      AddNctFans(s, kNctNear);
      AddNctFans(s, kNctFar);
      break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17: {
      AddFintekCommon(s);
      // Board 17 divides VCORE by 47000/100000. The others use 10000/7500, which puts 1.2 V at 1.2
      // × 7500 / 17500 ≈ 0.51 V on the pin.
      const PinNetwork vcore = model == 17 ? Divider(47000, 100000) : Divider(10000, 7500);
      // VCCIO sits at its regulator's own output, which the offset DAC
      // trims: 1.0 V on boards 16 and 17, 0.975 V on the others.
      const double vccio = model >= 16 ? 1.0 : 0.975;
      AddRails(s, {Vcc3(), {kFintek, 1, "VCORE", 1.20, vcore}, {kFintek, 2, "VDIMM", 1.20, Divider(47000, 100000)},
                   {kFintek, 4, "VPCH", 1.0, Direct()}, Rail12V(), Vsb3()});
      // Board 13 uses Fintek inputs 3 and 5 for VSA and VCCIO and has no 5 V input; the other
      // boards read 5 V on input 3.
      if (model == 13)
        AddRails(s, {{kFintek, 3, "VSA", 1.05, Direct()}, {kFintek, 5, "VCCIO", vccio, Direct()}});
      else
        AddRails(s, {Rail5V()});
      // Input 5 carries the 1.8 V rail on boards 14 to 17. Board 13, which uses input 5 for VCCIO,
      // never reaches this.
      if (model >= 14) AddRails(s, {{kFintek, 5, "VPCH 1.8", 1.8, Divider(47000, 100000)}});
      // Board 13 carries no NCT chip.
      if (model == 13) break;
      s.nct_near = 0x58;
      AddRails(s, {{kNctNear, 1, "VCCIO", vccio, Direct()}, {kNctNear, 2, "VGT", 1.1, Direct()},
                   {kNctNear, 3, "VSA", 1.05, Direct()}, {kNctNear, 4, "VCCST", 1.0, Direct()}});
      AddNctFans(s, kNctNear);
      // Board 17 has only the near NCT chip.
      if (model != 17) {
        s.nct_far = 0x5A;
        AddRails(s, {{kNctFar, 4, "VCCPLL", 1.2, Direct()}, {kNctFar, 1, "VCCPLL OC", 1.2, Direct()}});
        AddNctFans(s, kNctFar);
      }
      break;
    }
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
      AddFintekCommon(s);
      AddRails(s, {Vcc3(), {kFintek, 1, "VIN", 1.80, Divider(10000, 7500)},
                   {kFintek, 2, "VDIMM 0/1", 1.20, Divider(47000, 100000)},
                   {kFintek, 5, "VDIMM 2/3", 1.20, Divider(47000, 100000)}, {kFintek, 4, "VPCH", 1.05, Direct()},
                   Rail5V(), Rail12V(), Vsb3()});
      // Boards 18-20 read VCCIO and VPCH 1.5 on a near NCT chip. Boards 21 and 22 have no near
      // chip and read those rails on the far chip's inputs 3 and 2.
      if (model <= 20) {
        s.nct_near = 0x58;
        AddRails(s, {{kNctNear, 1, "VCCIO", 0.95, Direct()}, {kNctNear, 4, "VPCH 1.5", 1.5, Divider(10000, 10000)}});
        AddNctFans(s, kNctNear);
      }
      s.nct_far = 0x5A;
      // Equal resistors halve the VPP rails: 2.5 V gives 1.25 V at the pin.
      AddRails(s, {{kNctFar, 4, "VPP 0/1", 2.5, Divider(10000, 10000)},
                   {kNctFar, 1, "VPP 2/3", 2.5, Divider(10000, 10000)}});
      if (model >= 21)
        AddRails(s, {{kNctFar, 3, "VCCIO", 0.95, Direct()}, {kNctFar, 2, "VPCH 1.5", 1.5, Divider(10000, 10000)}});
      AddNctFans(s, kNctFar);
      break;
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 35: {
      AddFintekCommon(s);
      // Board 28's dividers measure off their marking.
      const bool trimmed = model == 28;
      // On board 28 the measured factor scales the marked ratio: VIN's 17500/7500 × 1.008783 ≈
      // 2.354 rail/pin.
      AddRails(s, {Vcc3(),
                   {kFintek, 1, "VIN", 1.80, trimmed ? Ratio(17500.0 * 1.008783 / 7500.0) : Divider(10000, 7500)},
                   {kFintek, 2, "VDIMM", 1.50, Divider(47000, 100000)},
                   Rail5V(),
                   {kFintek, 4, "VPCH", 1.05, trimmed ? Ratio(1.01773) : Direct()},
                   {kFintek, 5, "VPCH 1.5", 1.5,
                    trimmed ? Ratio(147000.0 * 1.008816 / 100000.0) : Divider(47000, 100000)},
                   Rail12V(),
                   Vsb3(),
                   Battery()});
      // Boards 25, 26, 28 and 29 add the LPC1224 monitor with eight rails, plus a near NCT chip
      // that reports fans only.
      if (model == 25 || model == 26 || model == 28 || model == 29) {
        s.lpc1224 = true;
        AddRails(s, {{kLpc1224, 0, "IA core 3", 1.2, Direct()}, {kLpc1224, 1, "IA core 2", 1.2, Direct()},
                     {kLpc1224, 2, "IA core 1", 1.2, Direct()}, {kLpc1224, 3, "IA core 4", 1.2, Direct()},
                     {kLpc1224, 4, "VIO", 1.05, Direct()},      {kLpc1224, 5, "VGFX", 1.1, Direct()},
                     {kLpc1224, 6, "VRING", 1.15, Direct()},    {kLpc1224, 7, "VSA", 0.95, Direct()}});
        s.nct_near = 0x58;
        AddNctFans(s, kNctNear);
      }
      break;
    }
    case 30:
    case 31:
    case 32:
    case 33:
    case 34: {
      AddFintekCommon(s);
      // These boards' Super I/O reports revision 1 instead of the default 5.
      s.fintek_revision = 1;
      struct Trim {
        double vcore, dimm, vccio, pch, vcc5, vsa, vpll;
      };
      // One row per model 30-34, indexed by model − 30. Board 34's row is all 1.0, so it keeps the
      // marked ratios.
      const Trim trims[] = {{1.03455, 1.03488, 1.03975, 1.02203, 1.02203, 1.04, 1.01053},
                            {1.03455, 1.03488, 1.03975, 1.02203, 1.02203, 1.04, 1.01053},
                            {1.0051, 1.007422, 1.005758, 1.021277, 1.0, 1.003185, 1.0},
                            {1.0051, 1.007363, 1.015355, 1.021277, 1.0, 1.003215, 1.0},
                            {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}};
      const Trim& t = trims[model - 30];
      // Each rail's marked divider ratio is multiplied by its trim. For VCORE on board 30, 147000
      // × 1.03455 / 100000 ≈ 1.521, so 1.2 V reaches the pin as about 0.789 V.
      AddRails(s, {Vcc3(), {kFintek, 1, "VCORE", 1.20, Ratio(147000.0 * t.vcore / 100000.0)},
                   {kFintek, 2, "VDIMM", 1.50, Ratio(147000.0 * t.dimm / 100000.0)},
                   {kFintek, 3, "VCCIO", 1.05, Ratio(124000.0 * t.vccio / 100000.0)},
                   {kFintek, 4, "VPCH", 1.1, Ratio(124000.0 * t.pch / 100000.0)},
                   {kFintek, 5, "5V", 5.0, Ratio(247000.0 * t.vcc5 / 47000.0)}, Rail12V(), Vsb3(), Battery()});
      s.nct_far = 0x5A;
      // On the far NCT chip the trim alone is the whole rail/pin ratio for VSA and VPLL.
      AddRails(s, {{kNctFar, 4, "VSA", 1.0, Ratio(t.vsa)}, {kNctFar, 1, "VPLL", 1.8, Ratio(t.vpll)}});
      AddNctFans(s, kNctFar);
      break;
    }
    default:
      break;  // 36: a board whose chips the program does not know
  }
  return s;
}

// Mixes the seed with the channel and step through multiply and xor-shift rounds, so each
// (channel, step) pair gets its own repeatable value with no stored state. The top 53 bits of the
// result, divided by 2^52, lie in [0, 2), and subtracting 1 gives [-1, 1).
double BoardPhysics::Noise(uint64_t channel, uint64_t step) const {
  uint64_t z = seed_ ^ (channel * 0x9E3779B97F4A7C15ull) ^ (step * 0xD1B54A32D192ED03ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) / static_cast<double>(uint64_t{1} << 52) - 1.0;
}

namespace {
// A sine that repeats every `period` steps.
double Wave(uint64_t step, double period, double phase) {
  return std::sin(2.0 * std::numbers::pi * static_cast<double>(step) / period + phase);
}
}  // namespace

// Each rail gets a fixed phase in [0, 12) radians from its step-0 noise, so rails do not swing
// together. On top of that come a ±0.4% wave over 420 steps and ±0.15% noise, so a 12 V rail stays
// within about 11.934 to 12.066 V. A rail index past the table throws std::out_of_range.
double BoardPhysics::RailVolts(size_t rail, uint64_t step) const {
  const double nominal = sensors_.rails.at(rail).nominal;
  const double phase = 6.0 * (Noise(rail, 0) + 1.0);
  return nominal * (1.0 + 0.004 * Wave(step, 420.0, phase) + 0.0015 * Noise(rail, step));
}

// Temperatures use noise channels from 1000 and fans from 2000, so they share no channel with a
// rail while a board has fewer than 1000 rails. Temperatures swing ±4 degrees over 300 steps, plus
// ±0.6 degrees of noise.
double BoardPhysics::Temperature(size_t reading, uint64_t step) const {
  const double resting = sensors_.temperatures.at(reading).resting;
  const double phase = 6.0 * (Noise(1000 + reading, 0) + 1.0);
  return resting + 4.0 * Wave(step, 300.0, phase) + 0.6 * Noise(1000 + reading, step);
}

// Fans swing ±3% over 240 steps, plus up to ±12 RPM of noise. A 1450 RPM fan stays within about
// 1394.5 to 1505.5 RPM.
double BoardPhysics::FanRpm(size_t reading, uint64_t step) const {
  const double resting = sensors_.fans.at(reading).resting;
  const double phase = 6.0 * (Noise(2000 + reading, 0) + 1.0);
  return resting * (1.0 + 0.03 * Wave(step, 240.0, phase)) + 12.0 * Noise(2000 + reading, step);
}

// Non-owning pointers to the chips Attach created. Each stays null when the board lacks that chip,
// and Apply skips null ones. `superio` points at the Fintek configuration chip, which Apply never
// writes.
struct BoardSensorSet::Chips {
  FintekMonitor* fintek = nullptr;
  SuperIOChip* ec = nullptr;
  BoardMonitorChip* board_monitor = nullptr;
  Lpc1224MonitorChip* lpc1224 = nullptr;
  SuperIOChip* superio = nullptr;
  Nct7802yChip* nct_near = nullptr;
  Nct7802yChip* nct_far = nullptr;
};

namespace {

// A chip's port device that moves the board's readings on by one step when
// the program reads one of the chip's registers a second time since the last
// step (the start of its next pass). `KeyOf` names the register a data-port
// read reaches, if any.
template <class Device>
class SteppingDevice final : public IPortDevice {
 public:
  using KeyOf = std::optional<uint16_t> (*)(const Device&, uint16_t offset, uint8_t last_index);
  SteppingDevice(std::unique_ptr<Device> device, std::shared_ptr<BoardSensorSet> set, KeyOf key_of)
      : device_(std::move(device)), set_(std::move(set)), key_of_(key_of) {}
  // Only reads that `key_of_` maps to a register count. A read of a register already seen since
  // the last step clears the marks and advances the set before the chip answers, so that read
  // returns the new step's value and begins the new pass. Example: reads of 0x20, 0x21, 0x20
  // advance once, on the second 0x20.
  uint8_t Read(uint16_t offset) override {
    if (const std::optional<uint16_t> key = key_of_(*device_, offset, last_index_)) {
      if (seen_.test(*key)) {
        seen_.reset();
        set_->Advance();
      }
      seen_.set(*key);
    }
    return device_->Read(offset);
  }
  // Offset 0 is the index port. The key functions use the last index written to tell which
  // register a data-port read reaches.
  void Write(uint16_t offset, uint8_t value) override {
    device_->Write(offset, value);
    if (offset == 0) last_index_ = value;
  }

 private:
  std::unique_ptr<Device> device_;
  std::shared_ptr<BoardSensorSet> set_;
  KeyOf key_of_;
  // One bit per possible 16-bit key, so any register number or EC RAM address fits.
  std::bitset<0x10000> seen_;
  uint8_t last_index_ = 0;
};

// The hardware monitor's data port reads the register the index port chose.
std::optional<uint16_t> FintekKey(const FintekMonitor&, uint16_t offset, uint8_t last_index) {
  if (offset != 1) return std::nullopt;
  return last_index;
}

// The window's data register reads the controller's RAM at its address.
std::optional<uint16_t> EcKey(const SuperIOChip& chip, uint16_t offset, uint8_t last_index) {
  // Any other data-port read, such as one made with a different index selected, does not count
  // toward a pass.
  if (offset != 1 || last_index != kEcWindowAccess || chip.state().window_select != kEcWindowData) return std::nullopt;
  return chip.state().ec_address;
}

}  // namespace

BoardSensorSet::BoardSensorSet(BoardSensors sensors, uint64_t seed)
    : physics_(std::move(sensors), seed), chips_(std::make_unique<Chips>()) {}

BoardSensorSet::~BoardSensorSet() = default;

std::shared_ptr<BoardSensorSet> BoardSensorSet::Attach(Machine& machine, SmbusHostController& smbus,
                                                       BoardSensors sensors, uint64_t seed) {
  // Made shared so the stepping devices below can hold the same set.
  auto set = std::make_shared<BoardSensorSet>(std::move(sensors), seed);
  const BoardSensors& s = set->physics_.sensors();
  Chips& chips = *set->chips_;
  if (s.fintek) {
    SuperIOChip& config = AttachSuperIOChip(machine, kFintekIndexPort, 0x10, s.fintek_revision);
    config.state().base = kFintekBase;
    chips.superio = &config;
    auto monitor = std::make_unique<FintekMonitor>();
    chips.fintek = monitor.get();
    machine.ports().AttachDevice(kFintekBase + 5, FintekMonitor::kPortCount,
                                 std::make_unique<SteppingDevice<FintekMonitor>>(std::move(monitor), set, FintekKey));
  }
  if (s.ec) {
    // A Super I/O at 0x4E that answers no chip id, with the controller's
    // window.
    auto chip = std::make_unique<SuperIOChip>();
    chip->state().chip_id = 0x00;
    chip->state().revision = 0x00;
    chip->EnableEmbeddedController();
    chips.ec = chip.get();
    machine.ports().AttachDevice(kEcIndexPort, SuperIOChip::kPortCount,
                                 std::make_unique<SteppingDevice<SuperIOChip>>(std::move(chip), set, EcKey));
  }
  // SMBus chips are attached without a stepping device, so reading them never moves the readings.
  // Their values change only when Apply runs: at attach time, on a Fintek or EC pass, or from
  // DriveRail.
  if (s.board_monitor) chips.board_monitor = &smbus.AttachSlave<BoardMonitorChip>(BoardMonitorChip::kAddress);
  if (s.lpc1224) chips.lpc1224 = &smbus.AttachSlave<Lpc1224MonitorChip>(Lpc1224MonitorChip::kAddress);
  if (s.nct_near) chips.nct_near = &smbus.AttachSlave<Nct7802yChip>(*s.nct_near);
  if (s.nct_far) chips.nct_far = &smbus.AttachSlave<Nct7802yChip>(*s.nct_far);
  // Fills every chip with step 0, so the first read already sees readings.
  set->Apply(0);
  return set;
}

// Writes rails, then temperatures, then fans for `step`, skipping any entry whose chip is absent.
void BoardSensorSet::Apply(uint64_t step) {
  step_ = step;
  const BoardSensors& s = physics_.sensors();
  const Chips& c = *chips_;
  auto nct = [&c](SensorChipSlot slot) { return slot == kNctNear ? c.nct_near : c.nct_far; };
  for (size_t i = 0; i < s.rails.size(); ++i) {
    const BoardRail& rail = s.rails[i];
    double volts = physics_.RailVolts(i, step);
    // A driven rail keeps its simulated wobble, scaled onto the driver's value: a 1.2 V nominal
    // driven to 1.35 V multiplies the reading by 1.125. Rails with nominal 0 stay undriven, which
    // avoids dividing by zero. drivers_ can be shorter than the rails list, so the index is
    // checked.
    if (i < drivers_.size() && drivers_[i] && rail.nominal != 0.0) volts *= drivers_[i]() / rail.nominal;
    // The chip receives the pin voltage, not the rail voltage.
    const double pin = rail.network.PinVolts(volts);
    switch (rail.slot) {
      case kFintek: if (c.fintek) c.fintek->SetVoltage(rail.input, pin); break;
      case kEc: if (c.ec) c.ec->SetEcVoltage(rail.input, pin); break;
      case kBoardMonitor: if (c.board_monitor) c.board_monitor->SetVoltage(rail.input, pin); break;
      case kLpc1224: if (c.lpc1224) c.lpc1224->SetVoltage(rail.input, pin); break;
      case kNctNear:
      case kNctFar: if (Nct7802yChip* chip = nct(rail.slot)) chip->SetVoltage(rail.input, pin); break;
    }
  }
  for (size_t i = 0; i < s.temperatures.size(); ++i) {
    const BoardReading& t = s.temperatures[i];
    const double degrees = physics_.Temperature(i, step);
    // Temperatures reach only Fintek and EC inputs; a reading in any other slot is computed and
    // dropped.
    if (t.slot == kFintek && c.fintek) c.fintek->SetTemperature(t.input, degrees);
    if (t.slot == kEc && c.ec) c.ec->SetEcTemperature(t.input, degrees);
  }
  for (size_t i = 0; i < s.fans.size(); ++i) {
    const BoardReading& f = s.fans[i];
    const double rpm = physics_.FanRpm(i, step);
    if (f.slot == kFintek && c.fintek) c.fintek->SetFanRpm(f.input, rpm);
    if (f.slot == kEc && c.ec) c.ec->SetEcFanRpm(f.input, rpm);
    if ((f.slot == kNctNear || f.slot == kNctFar) && nct(f.slot)) nct(f.slot)->SetFanRpm(f.input, rpm);
  }
}

// Sets `volts` as the driver of every rail whose board name equals `name`; Apply calls it anew
// each time it runs. With no match, every rail keeps its current driver. Apply(step_) then
// rewrites the chips at the current step without advancing it.
void BoardSensorSet::DriveRail(const std::string& name, std::function<double()> volts) {
  const BoardSensors& s = physics_.sensors();
  drivers_.resize(s.rails.size());
  for (size_t i = 0; i < s.rails.size(); ++i)
    if (s.rails[i].name == name) drivers_[i] = volts;
  Apply(step_);
}

// Null on boards without the Fintek chip, including board 0.
SuperIOChip* BoardSensorSet::superio() const { return chips_->superio; }

}  // namespace Tamber_Sim
