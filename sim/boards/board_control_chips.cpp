/*
 * Attaches a board's simulated voltage-trim DACs to the SMBus host. For each kChannels row listing
 * the board's model, it attaches one chip per address (F72262 or UP1816P), wires the channel's
 * base and resistor or direction, sets the code nearest the rail's nominal, and gives the sensor
 * set a function that reads the live rail. Board-specific GPIO settings follow for X99 low-VCCIO
 * boards and board 2. The returned object keeps an address-to-chip map per chip type for later
 * lookup.
 */
#include "sim/boards/board_control_chips.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "sim/boards/board_fixture.h"
#include "sim/boards/board_regulators.h"
#include "sim/boards/board_sensors.h"
#include "sim/regulators/f72262_dac.h"
#include "sim/regulators/up1816p_dac.h"
#include "sim/smbus/host_controller.h"
#include "sim/superio/gpio_dimm_rail.h"
#include "sim/superio/superio_chip.h"

namespace Tamber_Sim {
namespace {

enum class Dac : uint8_t { kF72262, kUp1816p };

// One DAC channel of a board: its chip, where it sits, the regulator output
// it trims (base) through which resistor (F72262) or with which wiring of
// the direction pin (UP1816P: true when a set bit raises the rail), and the
// rail it drives (empty: a rail no sensor reads).
struct DacChannel {
  // These are BoardDescription::model numbers. A row applies to each board listed.
  std::initializer_list<int> boards;
  Dac dac;
  uint8_t address;
  uint8_t reg;
  double base_mv;
  // For F72262 this holds a resistance. For UP1816P it holds kRaisesWhenSet or kLowersWhenSet,
  // which Attach turns back into a bool with != 0.0.
  double resistance_or_set_raises;
  const char* rail;
};

constexpr double kRaisesWhenSet = 1.0, kLowersWhenSet = 0.0;

// Attach walks the rows in order. Several rows can share one chip address, and they then wire
// different registers of the same chip.
const DacChannel kChannels[] = {
    // Z390 boards.
    {{0}, Dac::kUp1816p, 0x2A, 1, 1000, kLowersWhenSet, "VCCPLL"},
    {{0}, Dac::kUp1816p, 0x2A, 2, 1200, kLowersWhenSet, "VCCPLL OC"},
    {{0}, Dac::kUp1816p, 0x2A, 3, 1000, kLowersWhenSet, "VCCST"},
    {{0}, Dac::kUp1816p, 0x20, 2, 1050, kLowersWhenSet, "VPCH"},
    {{0}, Dac::kUp1816p, 0x22, 1, 1050, kRaisesWhenSet, ""},
    {{0}, Dac::kUp1816p, 0x22, 2, 1050, kRaisesWhenSet, ""},
    {{0}, Dac::kUp1816p, 0x22, 3, 1050, kRaisesWhenSet, ""},
    {{1}, Dac::kUp1816p, 0x20, 1, 1200, kLowersWhenSet, "VDIMM"},
    {{1}, Dac::kUp1816p, 0x20, 3, 950, kLowersWhenSet, "VCCIO"},
    {{1}, Dac::kUp1816p, 0x2A, 1, 1050, kLowersWhenSet, "VCCPLL"},
    {{1}, Dac::kUp1816p, 0x2A, 2, 1200, kLowersWhenSet, "VCCPLL OC"},
    {{1}, Dac::kUp1816p, 0x20, 2, 1050, kLowersWhenSet, "VPCH"},
    {{1}, Dac::kUp1816p, 0x2A, 3, 1050, kLowersWhenSet, "VCCST"},
    // Z370 boards.
    {{3, 4, 5, 6}, Dac::kUp1816p, 0x20, 1, 1200, kLowersWhenSet, "VDIMM"},
    {{3, 4, 5}, Dac::kUp1816p, 0x2A, 1, 1000, kRaisesWhenSet, "VCCPLL"},
    {{3, 4, 5}, Dac::kUp1816p, 0x2A, 2, 1200, kRaisesWhenSet, "VCCPLL OC"},
    {{3, 4, 5}, Dac::kUp1816p, 0x20, 2, 1000, kLowersWhenSet, "VPCH"},
    {{3, 4, 5}, Dac::kUp1816p, 0x2A, 3, 1000, kRaisesWhenSet, "VCCST"},
    {{5}, Dac::kUp1816p, 0x20, 3, 950, kLowersWhenSet, "VCCIO"},
    // X299 boards.
    {{7, 8, 10}, Dac::kF72262, 0x62, 2, 1000, 2490, "VPCH"},
    {{7, 8, 10}, Dac::kF72262, 0x6A, 1, 1000, 2490, "VCCPLL"},
    {{7}, Dac::kF72262, 0x6A, 2, 1272, 2800, "VCCPLL OC"},
    {{8, 10}, Dac::kF72262, 0x6A, 2, 1200, 2490, "VCCPLL OC"},
    {{7, 8, 10}, Dac::kF72262, 0x6A, 3, 1000, 2490, "VCCST"},
    {{9}, Dac::kUp1816p, 0x22, 2, 1000, kLowersWhenSet, "VPCH"},
    // Z270 and Z170 boards.
    {{11, 12, 13}, Dac::kF72262, 0x62, 3, 975, 2490, "VCCIO"},
    {{11, 12, 13}, Dac::kF72262, 0x6A, 1, 1000, 2490, "VCCPLL"},
    {{11, 12, 13}, Dac::kF72262, 0x6A, 2, 1200, 2490, "VCCPLL OC"},
    {{11, 12, 13, 14, 15, 16, 17}, Dac::kF72262, 0x62, 2, 1000, 2490, "VPCH"},
    {{11, 12}, Dac::kF72262, 0x6A, 3, 1000, 2490, "VCCST"},
    {{13}, Dac::kF72262, 0x6A, 3, 1050, 2490, "VSA"},
    {{13}, Dac::kF72262, 0x62, 1, 1200, 2490, "VDIMM"},
    {{14}, Dac::kF72262, 0x6A, 3, 975, 2490, "VCCIO"},
    {{15}, Dac::kF72262, 0x62, 3, 975, 2490, "VCCIO"},
    {{16, 17}, Dac::kF72262, 0x62, 3, 1000, 2490, "VCCIO"},
    {{14, 15, 16, 17}, Dac::kF72262, 0x62, 1, 1800, 2490, "VPCH 1.8"},
    // X99 boards (the VCCIO channel's base follows the strap, below).
    {{18, 19, 20, 21, 22}, Dac::kF72262, 0x6A, 2, 1050, 1050, "VCCIO"},
    {{18, 19, 20, 21, 22}, Dac::kF72262, 0x6A, 1, 1050, 2490, "VPCH"},
    {{18, 19, 20, 21, 22}, Dac::kF72262, 0x6A, 3, 1500, 1050, "VPCH 1.5"},
    // Z97 boards.
    {{23, 24, 25, 26, 27, 28, 29}, Dac::kF72262, 0x6A, 1, 1050, 2490, "VPCH"},
    {{23, 24, 25, 26, 27, 28, 29}, Dac::kF72262, 0x6A, 2, 1500, 2490, "VPCH 1.5"},
    {{24}, Dac::kF72262, 0x6A, 3, 1500, 2490, "VDIMM"},
    {{25, 26, 29}, Dac::kF72262, 0x6A, 3, 900, 2490, ""},
    // X79 boards.
    {{30, 31, 32, 33, 34}, Dac::kF72262, 0x62, 1, 1800, 1250, "VPLL"},
    {{30, 31, 32, 33, 34}, Dac::kF72262, 0x6A, 1, 1100, 4000, "VPCH"},
    {{30, 31, 32, 33, 34}, Dac::kF72262, 0x6A, 3, 1500, 2500, ""},
};

bool On(const DacChannel& channel, int board) {
  for (int b : channel.boards)
    if (b == board) return true;
  return false;
}

// This returns the nominal of the first sensor rail with the name. The fallback is in volts, while
// the channel base is in millivolts, so callers divide by 1000.
double NominalOf(const BoardSensors& sensors, const std::string& rail, double fallback_volts) {
  for (const BoardRail& r : sensors.rails)
    if (r.name == rail) return r.nominal;
  return fallback_volts;
}

// The code whose rail lies nearest `volts`, as firmware would set it.
template <class Chip>
void SetNearest(Chip& chip, uint8_t reg, double volts) {
  // best_error starts far above any real error, so code 0 is taken on the first pass.
  uint8_t best = 0;
  double best_error = 1e9;
  // All 256 codes are tried by writing each one and reading the rail. The strict < keeps the
  // lowest code among equal errors.
  for (int code = 0; code < 256; ++code) {
    chip.SetByte(reg, static_cast<uint8_t>(code));
    const double error = std::fabs(chip.RailVolts(reg) - volts);
    if (error < best_error) best = static_cast<uint8_t>(code), best_error = error;
  }
  // The loop leaves the register at 255, so the best code must be written back.
  chip.SetByte(reg, best);
}

// The X99 boards' VCCIO strap: register and bit of the GPIO device.
struct Strap {
  uint8_t reg;
  uint8_t bit;
};
// Board 18 uses register 0xA2 bit 1, and any other model register 0xB2 bit 3. Attach calls this
// only for X99 models 18 to 22.
Strap VccioStrap(int board) { return board == 18 ? Strap{0xA2, 1} : Strap{0xB2, 3}; }

}  // namespace

std::shared_ptr<BoardControlChips> BoardControlChips::Attach(Machine&, SmbusHostController& smbus,
                                                             BoardSensorSet* sensors, const BoardDescription& board) {
  auto chips = std::make_shared<BoardControlChips>();
  // The regulators are attached before the DACs and do not depend on them.
  AttachBoardRegulators(smbus, sensors, board);
  // The range 18 to 22 is exactly the set of boards listed in the X99 rows.
  const bool x99 = board.model >= 18 && board.model <= 22;
  for (const DacChannel& channel : kChannels) {
    if (!On(channel, board.model)) continue;
    const std::string rail = channel.rail;
    double base_mv = channel.base_mv;
    // A low-VCCIO X99 board moves the VCCIO base from 1050 to 950 mV. When no sensor rail matches,
    // the nominal fallback then becomes 0.95 V.
    if (x99 && rail == "VCCIO" && board.low_vccio_base) base_mv = 950;
    // For example, a VPCH row with base 1050 on a board with no VPCH sensor aims at 1.05 V.
    const double nominal = NominalOf(board.sensors, rail, base_mv / 1000.0);
    std::function<double()> output;
    if (channel.dac == Dac::kF72262) {
      // The reference into the map means the first channel at an address attaches the chip, and
      // later channels reuse it.
      F72262Dac*& dac = chips->f72262_[channel.address];
      if (dac == nullptr) dac = &smbus.AttachSlave<F72262Dac>(channel.address);
      dac->Wire(channel.reg, {base_mv, channel.resistance_or_set_raises});
      SetNearest(*dac, channel.reg, nominal);
      // The lambda reads the register at each call, so a later SMBus write to the chip changes the
      // reported rail.
      output = [dac, reg = channel.reg] { return dac->RailVolts(reg); };
    } else {
      Up1816pDac*& dac = chips->up1816p_[channel.address];
      if (dac == nullptr) dac = &smbus.AttachSlave<Up1816pDac>(channel.address);
      dac->Wire(channel.reg, {base_mv, channel.resistance_or_set_raises != 0.0});
      SetNearest(*dac, channel.reg, nominal);
      output = [dac, reg = channel.reg] { return dac->RailVolts(reg); };
    }
    // With no sensor set, or a row with no rail name, the chip is still attached and set, but no
    // rail is driven.
    if (sensors != nullptr && !rail.empty()) sensors->DriveRail(rail, output);
  }

  SuperIOChip* superio = sensors != nullptr ? sensors->superio() : nullptr;
  if (superio != nullptr && x99 && board.low_vccio_base) {
    const Strap strap = VccioStrap(board.model);
    // For example, board 19 gets gpio[0xB2] |= 0x08, which leaves the register's other bits
    // unchanged.
    superio->state().gpio[strap.reg] |= static_cast<uint8_t>(1u << strap.bit);
  }
  // Board 2's memory rail: two levels by a GPIO pin, the firmware's choice
  // 1.25 V.
  if (superio != nullptr && board.model == 2) {
    // Bit 7 of GPIO 0xF1 is set before the rail is hooked up. A non-null superio means sensors is
    // non-null, so sensors can be dereferenced safely on the next line.
    superio->state().gpio[0xF1] |= 0x80;
    sensors->DriveRail("VDIMM", [superio] { return GpioDimmRailVolts(*superio); });
  }
  return chips;
}

// This returns null for an address with no F72262 attached on this board.
F72262Dac* BoardControlChips::f72262(uint8_t address) const {
  const auto it = f72262_.find(address);
  return it == f72262_.end() ? nullptr : it->second;
}

Up1816pDac* BoardControlChips::up1816p(uint8_t address) const {
  const auto it = up1816p_.find(address);
  return it == up1816p_.end() ? nullptr : it->second;
}

}  // namespace Tamber_Sim
