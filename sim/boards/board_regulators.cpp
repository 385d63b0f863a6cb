#include "sim/boards/board_regulators.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

#include "sim/boards/board_fixture.h"
#include "sim/boards/board_sensors.h"
#include "sim/regulators/chl_regulator.h"
#include "sim/regulators/ir35204_regulator.h"
#include "sim/regulators/ir_vid_regulator.h"
#include "sim/regulators/isl_regulator.h"
#include "sim/regulators/pmbus_regulator.h"
#include "sim/smbus/host_controller.h"
#include "sim/superio/superio_chip.h"

namespace Tamber_Sim {
namespace {

enum class Chip : uint8_t { kIsl, kIr35204, kChl, kIr3570b, kIr3567a, kIr3563a, kPmbusChl };

// One output of a board's regulator: the chip, where it sits, the page or
// loop, the VID scale of an IR35204 loop, the rail it feeds (empty: none a
// sensor reads) and whether the processor drives it.
struct Output {
  std::initializer_list<int> boards;
  Chip chip;
  uint8_t address;
  uint8_t output;
  Ir35204Regulator::VidScale scale;
  const char* rail;
  bool processor = false;
};

constexpr Ir35204Regulator::VidScale kVid5From10{10, 5}, kVid5{0, 5}, kVid10{0, 10};
// A memory loop whose VID reads 25 mV above its output.
constexpr Ir35204Regulator::VidScale kVid5Offset25{10 - 25, 5};

const Output kOutputs[] = {
    // Z390 boards.
    {{0}, Chip::kIsl, 0xC2, 0, {}, "VSA"},
    {{0}, Chip::kIsl, 0xC2, 1, {}, "VCCIO"},
    {{0}, Chip::kIsl, 0xC6, 0, {}, "VDIMM"},
    {{1}, Chip::kIr35204, 0x80, 2, kVid5From10, "VSA"},
    {{1}, Chip::kIr35204, 0x60, 1, kVid5, "VCORE", true},
    // Z370 boards.
    {{3, 4, 5}, Chip::kIr35204, 0x60, 2, kVid5From10, "VSA"},
    {{3, 4, 5}, Chip::kIr35204, 0x60, 1, kVid5, "VCORE", true},
    {{3, 4}, Chip::kIr35204, 0x64, 2, kVid5, "VCCIO"},
    // X299 boards.
    {{7, 8}, Chip::kIsl, 0xC2, 0, {}, "VSA"},
    {{7, 8}, Chip::kIsl, 0xC2, 1, {}, "VIN"},
    {{7, 8}, Chip::kIsl, 0xC6, 0, {}, "VDIMM AB"},
    {{7, 8}, Chip::kIsl, 0xCE, 0, {}, "VDIMM CD"},
    {{7, 8}, Chip::kIr35204, 0x78, 1, kVid5, "VCCIO"},
    {{9, 10}, Chip::kIr35204, 0x74, 1, kVid10, "VIN"},
    {{9}, Chip::kIr35204, 0x78, 2, kVid5From10, "VSA"},
    {{9}, Chip::kIr35204, 0x78, 1, kVid5, "VCCIO"},
    {{10}, Chip::kIr35204, 0x74, 2, kVid5From10, "VSA"},
    {{10}, Chip::kIr35204, 0x78, 1, kVid5From10, "VCCIO"},
    {{9}, Chip::kIr35204, 0x7A, 1, kVid5, "VDIMM AB"},
    {{9}, Chip::kIr35204, 0x7E, 1, kVid5, "VDIMM CD"},
    {{10}, Chip::kIr35204, 0x7A, 1, kVid5Offset25, "VDIMM AB"},
    {{10}, Chip::kIr35204, 0x7E, 1, kVid5Offset25, "VDIMM CD"},
    // Z270 and Z170 boards.
    {{11, 12, 14, 15, 16, 17}, Chip::kIr35204, 0x60, 2, kVid5From10, "VSA"},
    {{11, 12, 14, 15, 16, 17}, Chip::kIr35204, 0x60, 1, kVid5, "VCORE", true},
    {{11, 12}, Chip::kIr35204, 0x68, 1, kVid5Offset25, "VDIMM"},
    {{14, 15, 16, 17}, Chip::kIr3570b, 0x68, 1, {}, "VDIMM"},
    // X99 boards.
    {{18, 19, 20, 21, 22}, Chip::kIr3563a, 0x50, 1, {}, "VIN"},
    {{18, 19, 20, 21, 22}, Chip::kIr3570b, 0x68, 1, {}, "VDIMM 0/1"},
    {{18, 19, 20, 21, 22}, Chip::kIr3570b, 0x64, 1, {}, "VDIMM 2/3"},
    {{18, 19, 20, 21, 22}, Chip::kIr3570b, 0x68, 2, {}, "VPP 0/1"},
    {{18, 19, 20, 21, 22}, Chip::kIr3570b, 0x64, 2, {}, "VPP 2/3"},
    // Z97 boards.
    {{23, 27}, Chip::kPmbusChl, 0x60, 0, {}, "VIN"},
    {{23, 27}, Chip::kPmbusChl, 0x60, 1, {}, "VDIMM"},
    {{24, 25, 26, 28, 29}, Chip::kIr3563a, 0x60, 1, {}, "VIN"},
    {{25, 26, 28, 29}, Chip::kChl, 0x64, 1, {}, "VDIMM"},
    // X79 boards.
    {{30, 31}, Chip::kIr3567a, 0x20, 1, {}, "VCORE"},
    {{30, 31}, Chip::kIr3567a, 0x20, 2, {}, "VSA"},
    {{30, 31}, Chip::kChl, 0x64, 1, {}, "VDIMM"},
    {{30, 31}, Chip::kChl, 0x68, 1, {}, ""},
    {{30, 31}, Chip::kChl, 0x6C, 1, {}, "VCCIO"},
    {{32, 33, 34}, Chip::kChl, 0x60, 1, {}, "VCORE", true},
    {{32, 33, 34}, Chip::kChl, 0x60, 2, {}, "VSA"},
    {{32, 33, 34}, Chip::kChl, 0x64, 1, {}, "VDIMM"},
    {{32, 33, 34}, Chip::kChl, 0x68, 1, {}, ""},
    {{32, 33, 34}, Chip::kChl, 0x6C, 1, {}, "VCCIO"},
};

bool On(const Output& output, int board) {
  for (int b : output.boards)
    if (b == board) return true;
  return false;
}

double Nominal(const BoardSensors& sensors, const std::string& rail) {
  for (const BoardRail& r : sensors.rails)
    if (r.name == rail) return r.nominal;
  return 0.0;
}

// The VID scale of each loop of an IR35204 on the board.
Ir35204Regulator::VidScale LoopScale(int board, uint8_t address, uint8_t loop) {
  for (const Output& o : kOutputs)
    if (o.chip == Chip::kIr35204 && o.address == address && o.output == loop && On(o, board)) return o.scale;
  return kVid5From10;
}

// The CHL scale: 245 mV at count 0, shifted on the X79 boards whose VID
// base is higher.
int32_t ChlZero(int board, uint8_t address) {
  if (board == 30 || board == 31) return address == 0x6C ? 280 : 265;
  return ChlRegulator::kStandardZeroMv;
}

// The VID offset of the IR3570B memory loops: 45 mV on board 18, 25 mV on
// the others.
int32_t Ir3570bVidOffsetMv(int board) { return board == 18 ? 45 : 25; }

// The Super I/O GPIO pin (logical device 6) that selects the IR3563A's
// range: bit 2 on board 24, bit 5 elsewhere.
uint8_t Ir3563aPinBit(int board) { return board == 24 ? 0x04 : 0x20; }
constexpr uint8_t kPinDrive = 0xB0;  // 1: the pin is driven
constexpr uint8_t kPinLevel = 0xB1;  // a driven pin low selects the high range

// The IR3563A's range pin: a driven low level multiplies the output by 1.25.
// The firmware leaves it driven high (the low range).
void WireRangePin(IrVidRegulator& chip, SuperIOChip& superio, uint8_t bit) {
  superio.state().gpio[kPinDrive] |= bit;
  superio.state().gpio[kPinLevel] |= bit;
  chip.SetOutputMultiplier([&superio, bit] {
    const auto& gpio = superio.state().gpio;
    return (gpio[kPinDrive] & bit) != 0 && (gpio[kPinLevel] & bit) == 0 ? 1.25 : 1.0;
  });
}

// The voltage an output of the chip of type T at `address` drives, asked of
// the chip the bus has at that address when the rail is read: a chip put in
// the board's place (as a test may) drives the rail from then on, and with
// none of that type there the rail is at its nominal.
template <class T>
std::function<double()> OutputOf(SmbusHostController& smbus, uint8_t address, uint8_t output, double nominal) {
  return [&smbus, address, output, nominal] {
    const T* chip = dynamic_cast<const T*>(smbus.SlaveAt(address));
    return chip != nullptr ? chip->RailVolts(output) : nominal;
  };
}

// An IR-family loop at the rail's nominal, as firmware leaves it.
std::function<double()> IrVidOutput(SmbusHostController& smbus, uint8_t address, IrVidRegulator& chip, uint8_t loop,
                                    double nominal) {
  if (nominal > 0.0) chip.SetSoftwareOutput(loop, nominal);
  return OutputOf<IrVidRegulator>(smbus, address, loop, nominal);
}

// The chip at `address`, attached on first use.
template <class T, class... Args>
T& ChipAt(SmbusHostController& smbus, uint8_t address, Args&&... args) {
  if (auto* existing = dynamic_cast<T*>(smbus.SlaveAt(address))) return *existing;
  return smbus.AttachSlave<T>(address, std::forward<Args>(args)...);
}

}  // namespace

void AttachBoardRegulators(SmbusHostController& smbus, BoardSensorSet* sensors, const BoardDescription& board) {
  for (const Output& o : kOutputs) {
    if (!On(o, board.model)) continue;
    const std::string rail = o.rail;
    const double nominal = Nominal(board.sensors, rail);
    std::function<double()> volts;
    switch (o.chip) {
      case Chip::kIsl: {
        auto& chip = ChipAt<IslRegulator>(smbus, o.address);
        if (nominal > 0.0)
          chip.SetWord(o.output, IslRegulator::kVoutCommand, static_cast<uint16_t>(std::lround(nominal * 1000.0)));
        volts = OutputOf<IslRegulator>(smbus, o.address, o.output, nominal);
        break;
      }
      case Chip::kIr35204: {
        auto& chip = ChipAt<Ir35204Regulator>(smbus, o.address, LoopScale(board.model, o.address, 1),
                                              LoopScale(board.model, o.address, 2));
        if (o.processor)
          chip.SetProcessorVid(nominal);
        else if (nominal > 0.0)
          chip.SetCode(o.output,
                       static_cast<int32_t>(std::lround((nominal * 1000.0 - o.scale.zero_mv) / o.scale.step_mv)));
        volts = OutputOf<Ir35204Regulator>(smbus, o.address, o.output, nominal);
        break;
      }
      case Chip::kChl: {
        auto& chip = ChipAt<ChlRegulator>(smbus, o.address, ChlZero(board.model, o.address));
        if (o.processor)
          chip.SetProcessorVid(nominal);
        else if (nominal > 0.0)
          chip.SetSoftwareOutput(o.output, nominal);
        volts = OutputOf<ChlRegulator>(smbus, o.address, o.output, nominal);
        break;
      }
      case Chip::kIr3570b:
        volts = IrVidOutput(smbus, o.address,
                            ChipAt<IrVidRegulator>(smbus, o.address, Ir3570bLoop1(Ir3570bVidOffsetMv(board.model)),
                                                   kIr3570bLoop2),
                            o.output, nominal);
        break;
      case Chip::kIr3567a:
        volts = IrVidOutput(smbus, o.address,
                            ChipAt<IrVidRegulator>(smbus, o.address, Ir3567aLoop(255), Ir3567aLoop(285)), o.output,
                            nominal);
        break;
      case Chip::kIr3563a: {
        auto& chip = ChipAt<IrVidRegulator>(smbus, o.address, kIr3563aLoop, kIr3563aLoop, false);
        if (SuperIOChip* superio = sensors != nullptr ? sensors->superio() : nullptr)
          WireRangePin(chip, *superio, Ir3563aPinBit(board.model));
        volts = IrVidOutput(smbus, o.address, chip, o.output, nominal);
        break;
      }
      case Chip::kPmbusChl: {
        auto& chip = ChipAt<PmbusRegulator>(smbus, o.address, 1.7);
        if (nominal > 0.0) chip.SetOutput(o.output, nominal);
        volts = OutputOf<PmbusRegulator>(smbus, o.address, o.output, nominal);
        break;
      }
    }
    if (sensors != nullptr && volts && nominal > 0.0) sensors->DriveRail(rail, volts);
  }
}

}  // namespace Tamber_Sim
