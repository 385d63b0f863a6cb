#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "board/lpc/superio_config.h"
#include "board/mainboard/sensor_descriptors.h"
#include "hardware/model/control.h"
#include "hardware/types.h"

namespace Tamber_Hardware {
class ISensor;
class ISettings;
}  // namespace Tamber_Hardware

namespace Tamber_Hardware_Mainboard {

// The per-board control tables: which control drives each settable voltage
// of a board, with its constructor values, and the names of the sensors the
// board's channels attach to. Millivolt values, 8-bit SMBus addresses.

// A maximum that depends on the OEM digit of the SMBIOS reader: the first
// value when the digit is 0, the second otherwise.
struct OemMv {
  int32_t digit_zero;
  int32_t digit_other;
  constexpr OemMv(int32_t both) : digit_zero(both), digit_other(both) {}  // NOLINT: a plain value
  constexpr OemMv(int32_t zero, int32_t other) : digit_zero(zero), digit_other(other) {}
  constexpr int32_t For(uint32_t oem_digit) const { return oem_digit == 0 ? digit_zero : digit_other; }
};

// A base voltage chosen by a strap bit the board's firmware sets in the
// Super I/O's GPIO device (logical device 6): `set_mv` when bit `bit` of
// register `reg` is set, `clear_mv` otherwise. Read only when a sensor that
// the control attaches to exists.
struct StrapMv {
  int32_t clear_mv;
  int32_t set_mv;
  uint8_t reg;
  uint8_t bit;
};

// One argument record per control class, in the order of its constructor.
namespace ControlArgs {
struct Chl8325a {};
struct Chl8325aZq23 {
  uint8_t address;
  int32_t maximum_mv, default_mv, vid_base_mv;
};
struct Chl8325aZq24 {
  int32_t minimum_mv, maximum_mv, default_mv;
  uint8_t page;
};
struct Chl8328 {
  uint8_t address;
  int32_t maximum_mv, default_mv, loop;
};
struct F72262 {
  uint8_t address, reg;
  int32_t minimum_mv;
  OemMv maximum_mv;
  std::variant<int32_t, StrapMv> base_mv;
  int32_t resistance;
};
struct Ir35201 {
  uint8_t address;
  int32_t minimum_mv;
  OemMv maximum_mv;
  int32_t step_mv, default_mv;
  Tamber_Hardware::ControlMode default_mode;
  int32_t loop, kind;
};
struct Ir35204 {
  uint8_t address;
  int32_t minimum_mv;
  OemMv maximum_mv;
  int32_t step_mv, default_mv;
  Tamber_Hardware::ControlMode default_mode;
  int32_t vid_offset_mv, loop, kind;
};
struct Ir3563a {
  uint8_t address;
  int32_t default_mv, gpio_selector;
};
struct Ir3567a {
  int32_t default_mv, vid_base_mv, loop;
};
struct Ir3570b {
  uint8_t address;
  int32_t minimum_mv, maximum_mv, default_mv, vid_offset_mv, loop;
};
struct Isl69138 {
  uint8_t address;
  int32_t minimum_mv;
  OemMv maximum_mv;
  int32_t default_mv;
  Tamber_Hardware::ControlMode default_mode;
  uint8_t page;
};
struct Isl95138 {
  uint8_t address;
  int32_t minimum_mv;
  OemMv maximum_mv;
  int32_t step_mv, default_mv;
  Tamber_Hardware::ControlMode default_mode;
  uint8_t page;
  int32_t reg;  // 0 VOUT_COMMAND, 1 VOUT_TRIM
};
struct Siogpio {};
struct Up1816p {
  uint8_t address, reg;
  int32_t minimum_mv;
  OemMv maximum_mv;
  int32_t base_mv, polarity;
};
}  // namespace ControlArgs

using ControlSpec =
    std::variant<ControlArgs::Chl8325a, ControlArgs::Chl8325aZq23, ControlArgs::Chl8325aZq24, ControlArgs::Chl8328,
                 ControlArgs::F72262, ControlArgs::Ir35201, ControlArgs::Ir35204, ControlArgs::Ir3563a,
                 ControlArgs::Ir3567a, ControlArgs::Ir3570b, ControlArgs::Isl69138, ControlArgs::Isl95138,
                 ControlArgs::Siogpio, ControlArgs::Up1816p>;

// The kind of sensor a control entry hangs on.
enum class ControlTarget : uint8_t { kVoltageSensor, kControlSensor };

struct ControlEntry {
  uint32_t channel;
  ControlTarget target;
  ControlSpec spec;
};

// One board's tables, as the processor in it selects them.
struct BoardControlTable {
  std::vector<ChannelDescriptor> channels;
  std::vector<ControlEntry> controls;
};

// Whether the processor's display model selects the lists of Skylake-class
// desktop processors on the boards that take two processor families.
bool IsDesktopProcessorModel(uint32_t cpu_model);

// The table of `board` (0 to 34; empty for any other) with a processor of
// display model `cpu_model`.
BoardControlTable SelectControlTable(Tamber_Hardware::BoardModel board, uint32_t cpu_model);

// The entry for `channel` on a sensor of kind `target`; null when the table
// names none.
const ControlEntry* FindControl(const BoardControlTable& table, uint32_t channel, ControlTarget target);

// What building a control needs besides its record.
struct ControlContext {
  const Tamber_Hardware::ISensor& sensor;
  Tamber_Hardware::ISettings* settings;
  uint32_t oem_digit;
  // The Super I/O that detection found (no chip: every access fails).
  Tamber_Hardware_LPC::SuperIOConfig superio;
};

// How long a strap read waits for the ISA-bus mutex.
inline constexpr uint32_t kStrapIsaBusWaitMs = 100;

// The base a strap selects: read in configuration mode under the ISA-bus
// mutex; without a Super I/O, the mutex or the read, the higher of the two
// (so that every output ends at or below its label).
int32_t ReadStrapBase(const StrapMv& strap, const Tamber_Hardware_LPC::SuperIOConfig& superio);

// Builds the control a record describes.
std::unique_ptr<Tamber_Hardware::IControl> MakeControl(const ControlSpec& spec, const ControlContext& context);

// The chip output a record's control drives ("smbus 6A register 2",
// "pmbus C2 page 1", ...), with the control's default mode: two controls
// on one output are a target row (mode 11) and an offset row (mode 10).
struct ControlOutput {
  std::string output;
  Tamber_Hardware::ControlMode default_mode;
};
ControlOutput ControlOutputOf(const ControlSpec& spec);

}  // namespace Tamber_Hardware_Mainboard
