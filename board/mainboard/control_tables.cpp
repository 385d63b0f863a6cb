/*
 * Builds each board's table of voltage controls: a list of named channels plus entries that bind a
 * channel number and a target (voltage sensor or control sensor) to a ControlSpec. A ControlSpec
 * is a variant of per-driver argument structs. SelectControlTable picks the table by board model,
 * and for boards 7 to 10 also by processor model. Callers look entries up with FindControl.
 * MakeControl turns a spec into a driver, reading a Super I/O GPIO strap under the ISA-bus mutex
 * where needed. ControlOutputOf turns a spec into its description text and default mode. Tables
 * are rebuilt on every call; only the channel-name lists persist, as function-local statics.
 */
#include "board/mainboard/control_tables.h"

#include <algorithm>
#include <type_traits>

#include "board/controls/chl_controls.h"
#include "board/controls/ir356x_controls.h"
#include "board/controls/ir_controls.h"
#include "board/controls/isl_controls.h"
#include "board/controls/offset_dac_controls.h"
#include "board/controls/siogpio_control.h"
#include "common/text.h"

namespace Tamber_Hardware_Mainboard {
namespace {

namespace A = ControlArgs;
using Channels = std::vector<ChannelDescriptor>;
using Entries = std::vector<ControlEntry>;

// V entries feed the voltage sensor and C entries the control sensor. FindControl matches on both
// channel and target, so one channel number can hold one of each.
ControlEntry V(uint32_t channel, ControlSpec spec) {
  return {channel, ControlTarget::kVoltageSensor, std::move(spec)};
}
ControlEntry C(uint32_t channel, ControlSpec spec) {
  return {channel, ControlTarget::kControlSensor, std::move(spec)};
}

// The channel-5 straps of the X99 boards.
constexpr StrapMv kStrapA2Bit1{1050, 950, 0xA2, 1};
constexpr StrapMv kStrapB2Bit3{1050, 950, 0xB2, 3};

// The channel names of the boards' two layouts: one for Skylake-class
// desktop processors, one for the high-end desktop processors.
const Channels& DesktopChannels() {
  // Built on first call and returned as the same object afterwards. ByRailName matches these names
  // exactly, so renaming one changes which board 9 controls a desktop processor gets.
  static const Channels c{{"VSA", 0},      {"DIMM Voltage", 1}, {"VCCIO", 2}, {"VCCPLL", 3},
                          {"VCCPLL_OC", 4}, {"PCH 1.0V", 5},     {"VCCST", 6}};
  return c;
}
const Channels& HedtChannels() {
  // "DIMM Voltage AB" and "DIMM Voltage CD" do not equal the desktop layout's "DIMM Voltage", so
  // ByRailName carries no memory control from this layout.
  static const Channels c{{"CPU VIN", 0},         {"VSA", 1},   {"DIMM Voltage AB", 2},
                          {"DIMM Voltage CD", 3}, {"VCCIO", 4}, {"PCH 1.0V", 5}};
  return c;
}
const Channels& X99Channels() {
  // Used by boards 18 to 22; channel 5's entry is the one that takes a strap.
  static const Channels c{{"CPU VIN", 0},          {"DIMM Voltage (CH0/1)", 1}, {"DIMM Voltage (CH2/3)", 2},
                          {"DIMM VPP (CH0/1)", 3}, {"DIMM VPP (CH2/3)", 4},     {"VCCIO", 5},
                          {"PCH 1.05V", 6},        {"PCH 1.5V", 7}};
  return c;
}
const Channels& Z97Channels() {
  // Used by boards 23 to 29. Channels 0 and 1 come from the caller of Z97Board, and 2 and 3 from
  // Z97Dacs.
  static const Channels c{{"CPU VIN", 0}, {"DIMM Voltage", 1}, {"PCH 1.05V", 2}, {"PCH 1.5V", 3}};
  return c;
}
const Channels& SkylakeChannels() {
  // Used by boards 14 to 17 through SkylakeBoard.
  static const Channels c{{"VSA", 0}, {"DIMM Voltage", 1}, {"VCCIO", 2}, {"PCH 1.0V", 3}, {"PCH 1.8V", 4}};
  return c;
}

BoardControlTable Board0() {
  // Channel numbers here are 0, 1 and 3 to 10. Entries refer to these numbers, not to list
  // positions, so the gap at 2 shifts nothing.
  return {{{"VSA", 0},
           {"DIMM Voltage", 1},
           {"VCCIO", 3},
           {"VCCPLL", 4},
           {"VCCPLL_OC", 5},
           {"VCCST", 6},
           {"PCH Voltage", 7},
           {"USB/PCIe PLL", 8},
           {"BCLK PLL", 9},
           {"DMI PLL", 10}},
          {V(0, A::Isl69138{0xC2, 1050, {1500, 1800}, 1050, 0, 0}),
           V(1, A::Isl69138{0xC6, 1200, {1600, 2000}, 1200, 0, 0}),
           V(3, A::Isl69138{0xC2, 950, {1500, 1800}, 950, 0, 1}),
           V(4, A::Up1816p{0x2A, 1, 1050, {1400, 2400}, 1000, 1}),
           V(5, A::Up1816p{0x2A, 2, 1200, {1600, 3300}, 1200, 1}),
           V(6, A::Up1816p{0x2A, 3, 1050, {1200, 1600}, 1000, 1}),
           V(7, A::Up1816p{0x20, 2, 900, {1200, 1700}, 1050, 1}),
           V(8, A::Up1816p{0x22, 1, 900, {1400, 2000}, 1050, 0}),
           V(9, A::Up1816p{0x22, 2, 900, {1400, 2000}, 1050, 0}),
           V(10, A::Up1816p{0x22, 3, 900, {1400, 2000}, 1050, 0}),
           C(11, A::Isl69138{0xC2, 800, {1500, 2000}, 1000, 11, 1})}};
}

BoardControlTable Board1() {
  // The voltage entries cover channels 0 to 6 in order, mixing one Ir35204 with Up1816p entries.
  // One control-sensor entry follows on channel 7.
  return {{{"VSA", 0}, {"DIMM Voltage", 1}, {"VCCIO", 2}, {"VCCPLL", 3}, {"VCCPLL_OC", 4}, {"PCH 1.05V", 5},
           {"VCCST", 6}},
          {V(0, A::Ir35204{0x80, 1050, {1400, 1600}, 5, 1050, 0, 0, 2, 0}),
           V(1, A::Up1816p{0x20, 1, 1200, {1600, 2000}, 1200, 1}),
           V(2, A::Up1816p{0x20, 3, 950, {1400, 1800}, 950, 1}),
           V(3, A::Up1816p{0x2A, 1, 1050, {1400, 1600}, 1050, 1}),
           V(4, A::Up1816p{0x2A, 2, 1200, {1600, 2000}, 1200, 1}),
           V(5, A::Up1816p{0x20, 2, 1050, {1200, 1500}, 1050, 1}),
           V(6, A::Up1816p{0x2A, 3, 1050, {1200, 1600}, 1050, 1}),
           C(7, A::Ir35204{0x60, 1000, {1500, 2000}, 1, 1000, 11, 0, 1, 2})}};
}

BoardControlTable Board3() {
  // Shares the desktop channel list with boards 7, 8, 10 and 11. The two control-sensor entries
  // sit on channels 7 and 8.
  return {DesktopChannels(),
          {V(0, A::Ir35204{0x60, 1050, {1400, 1600}, 5, 1050, 0, 0, 2, 0}),
           V(1, A::Up1816p{0x20, 1, 1200, {1600, 2000}, 1200, 1}),
           V(2, A::Ir35204{0x64, 950, {1400, 1800}, 1, 950, 0, 0, 2, 2}),
           V(3, A::Up1816p{0x2A, 1, 1000, {1400, 1600}, 1000, 0}),
           V(4, A::Up1816p{0x2A, 2, 1200, {1600, 2000}, 1200, 0}),
           V(5, A::Up1816p{0x20, 2, 1000, {1200, 1500}, 1000, 1}),
           V(6, A::Up1816p{0x2A, 3, 1000, {1200, 1600}, 1000, 0}),
           C(7, A::Ir35204{0x60, 1000, {1500, 2000}, 1, 1000, 11, 0, 1, 2}),
           C(8, A::Ir35204{0x60, -500, {300, 500}, 10, 0, 10, 0, 1, 1})}};
}

BoardControlTable Board4() {
  // Names five channels. The two Up1816p entries that Board3 gives voltage channels 3 and 4 appear
  // here as control-sensor entries on channels 5 and 6.
  return {{{"VSA", 0}, {"DIMM Voltage", 1}, {"VCCIO", 2}, {"PCH 1.0V", 3}, {"VCCST", 4}},
          {V(0, A::Ir35204{0x60, 1050, {1400, 1600}, 5, 1050, 0, 0, 2, 0}),
           V(1, A::Up1816p{0x20, 1, 1200, {1600, 2000}, 1200, 1}),
           V(2, A::Ir35204{0x64, 950, {1400, 1800}, 1, 950, 0, 0, 2, 2}),
           V(3, A::Up1816p{0x20, 2, 1000, {1200, 1500}, 1000, 1}),
           V(4, A::Up1816p{0x2A, 3, 1000, {1200, 1600}, 1000, 0}),
           C(5, A::Up1816p{0x2A, 1, 1000, {1400, 1600}, 1000, 0}),
           C(6, A::Up1816p{0x2A, 2, 1200, {1600, 2000}, 1200, 0}),
           C(7, A::Ir35204{0x60, 1000, {1500, 2000}, 1, 1000, 11, 0, 1, 2}),
           C(8, A::Ir35204{0x60, -500, {300, 500}, 10, 0, 10, 0, 1, 1})}};
}

BoardControlTable Board5() {
  // Has Board4's channel list and entry layout, with Ir35201 in place of Ir35204 and each maximum
  // written as a single value.
  return {{{"VSA", 0}, {"DIMM Voltage", 1}, {"VCCIO", 2}, {"PCH 1.0V", 3}, {"VCCST", 4}},
          {V(0, A::Ir35201{0x60, 1050, 1600, 5, 1050, 0, 2, 0}), V(1, A::Up1816p{0x20, 1, 1200, 2000, 1200, 1}),
           V(2, A::Up1816p{0x20, 3, 950, 1800, 950, 1}), V(3, A::Up1816p{0x20, 2, 1000, 1500, 1000, 1}),
           V(4, A::Up1816p{0x2A, 3, 1000, 1200, 1000, 0}), C(5, A::Up1816p{0x2A, 1, 1000, 1600, 1000, 0}),
           C(6, A::Up1816p{0x2A, 2, 1200, 2000, 1200, 0}), C(7, A::Ir35201{0x60, 1000, 2000, 1, 1000, 11, 1, 0}),
           C(8, A::Ir35201{0x60, -500, 500, 10, 0, 10, 1, 1})}};
}

BoardControlTable Board7Desktop() {
  // Chosen for board 7 when IsDesktopProcessorModel holds; Board7Hedt is used otherwise.
  return {DesktopChannels(),
          {V(0, A::Isl95138{0xC2, 800, {1400, 1600}, 1, 1050, 0, 0, 0}),
           V(1, A::Isl95138{0xCE, 1200, {1600, 2000}, 1, 1200, 0, 0, 0}),
           V(2, A::Ir35204{0x78, 950, {1400, 1800}, 1, 950, 0, 0, 1, 2}),
           V(3, A::F72262{0x6A, 1, 1000, {1400, 2000}, 1000, 2490}),
           V(4, A::F72262{0x6A, 2, 1272, {2000, 3050}, 1272, 2800}),
           V(5, A::F72262{0x62, 2, 1000, {1200, 1500}, 1000, 2490}),
           V(6, A::F72262{0x6A, 3, 1000, {1200, 1600}, 1000, 2490}),
           C(10, A::Isl95138{0xC2, -500, {300, 500}, 10, 0, 10, 1, 1}),
           C(11, A::Isl95138{0xC2, 1000, {1500, 2000}, 1, 1000, 11, 1, 0})}};
}

BoardControlTable Board7Hedt() {
  // Six voltage entries on the high-end channels 0 to 5, and no control-sensor entries.
  return {HedtChannels(),
          {V(0, A::Isl95138{0xC2, 1700, {2100, 2600}, 1, 1800, 0, 1, 0}),
           V(1, A::Isl95138{0xC2, 800, {1400, 1600}, 1, 800, 0, 0, 0}),
           V(2, A::Isl95138{0xC6, 1200, {1600, 2000}, 1, 1200, 0, 0, 0}),
           V(3, A::Isl95138{0xCE, 1200, {1600, 2000}, 1, 1200, 0, 0, 0}),
           V(4, A::Ir35204{0x78, 950, {1400, 1800}, 1, 950, 0, 0, 1, 2}),
           V(5, A::F72262{0x62, 2, 1000, {1200, 1500}, 1000, 2490})}};
}

BoardControlTable Board8Desktop() {
  // Largely board 7's desktop entries, with each maximum written as one value. The channel-4 DAC
  // entry differs in several values.
  return {DesktopChannels(),
          {V(0, A::Isl95138{0xC2, 800, 1600, 1, 1050, 0, 0, 0}), V(1, A::Isl95138{0xCE, 1200, 2000, 1, 1200, 0, 0, 0}),
           V(2, A::Ir35204{0x78, 950, 1800, 1, 950, 0, 0, 1, 2}), V(3, A::F72262{0x6A, 1, 1000, 2000, 1000, 2490}),
           V(4, A::F72262{0x6A, 2, 1200, 3000, 1200, 2490}), V(5, A::F72262{0x62, 2, 1000, 1500, 1000, 2490}),
           V(6, A::F72262{0x6A, 3, 1000, 1600, 1000, 2490}),
           C(10, A::Isl95138{0xC2, -500, 500, 10, 0, 10, 1, 1}),
           C(11, A::Isl95138{0xC2, 1000, 2000, 1, 1000, 11, 1, 0})}};
}

BoardControlTable Board8Hedt() {
  // Board 8's high-end counterpart of Board7Hedt, again with single maxima.
  return {HedtChannels(),
          {V(0, A::Isl95138{0xC2, 1700, 2600, 1, 1800, 0, 1, 0}), V(1, A::Isl95138{0xC2, 800, 1600, 1, 800, 0, 0, 0}),
           V(2, A::Isl95138{0xC6, 1200, 2000, 1, 1200, 0, 0, 0}), V(3, A::Isl95138{0xCE, 1200, 2000, 1, 1200, 0, 0, 0}),
           V(4, A::Ir35204{0x78, 950, 1800, 1, 950, 0, 0, 1, 2}), V(5, A::F72262{0x62, 2, 1000, 1500, 1000, 2490})}};
}

BoardControlTable Board9Hedt() {
  // Serves both layouts of board 9: directly for high-end processors, and through ByRailName for
  // desktop ones.
  return {HedtChannels(),
          {V(0, A::Ir35204{0x74, 1700, {2100, 2600}, 5, 1800, 0, 0, 1, 3}),
           V(1, A::Ir35204{0x78, 800, {1400, 1600}, 5, 1050, 0, 0, 2, 0}),
           V(2, A::Ir35204{0x7A, 1200, {1600, 2000}, 5, 1200, 0, 25, 1, 2}),
           V(3, A::Ir35204{0x7E, 1200, {1600, 2000}, 5, 1200, 0, 25, 1, 2}),
           V(4, A::Ir35204{0x78, 950, {1400, 1800}, 5, 950, 0, 0, 1, 2}),
           V(5, A::Up1816p{0x22, 2, 1000, {1200, 1500}, 1000, 1})}};
}

// The board's one set of controls serves both layouts: a channel of the
// desktop layout takes the control of the rail of the same name in the
// other layout, and a channel whose rail the other layout does not name
// takes none (matching by number would drive the processor's input rail
// from "VSA" and the memory rail from "VCCIO").
BoardControlTable ByRailName(const Channels& channels, const BoardControlTable& source) {
  // For board 9 on a desktop processor, "VSA" (0) takes the entry on high-end channel 1, "VCCIO"
  // (2) takes channel 4, and "PCH 1.0V" (5) takes channel 5. "DIMM Voltage", "VCCPLL", "VCCPLL_OC"
  // and "VCCST" find no name and get nothing, leaving three entries.
  BoardControlTable table{channels, {}};
  for (const ChannelDescriptor& channel : channels) {
    const auto named = std::find_if(source.channels.begin(), source.channels.end(),
                                    [&](const ChannelDescriptor& c) { return c.name == channel.name; });
    // Every entry on the matched source channel is copied with its target and spec, renumbered to
    // the new channel. The order follows the new layout's channels, then the source order.
    if (named == source.channels.end()) continue;
    for (const ControlEntry& entry : source.controls)
      if (entry.channel == named->channel) table.controls.push_back({channel.channel, entry.target, entry.spec});
  }
  return table;
}

BoardControlTable Board10Desktop() {
  // Unlike board 9, board 10 has its own desktop entries rather than renamed high-end ones.
  return {DesktopChannels(),
          {V(0, A::Ir35201{0x74, 800, 1600, 5, 1050, 0, 2, 0}), V(1, A::Ir35204{0x7E, 1200, 2000, 5, 1200, 0, 25, 1, 0}),
           V(2, A::Ir35204{0x78, 950, 1800, 5, 950, 0, 0, 1, 0}), V(3, A::F72262{0x6A, 1, 1000, 1600, 1000, 2490}),
           V(4, A::F72262{0x6A, 2, 1200, 2000, 1200, 2490}), V(5, A::F72262{0x62, 2, 1000, 1500, 1000, 2490}),
           V(6, A::F72262{0x6A, 3, 1000, 1600, 1000, 2490}),
           C(7, A::Ir35204{0x74, 1000, 2000, 1, 1000, 11, 0, 1, 2})}};
}

BoardControlTable Board10Hedt() {
  // Both of board 10's layouts share the Ir35201 entry, which sits on desktop channel 0 and on
  // high-end channel 1.
  return {HedtChannels(),
          {V(0, A::Ir35204{0x74, 1800, 2600, 5, 1800, 0, 0, 1, 3}), V(1, A::Ir35201{0x74, 800, 1600, 5, 1050, 0, 2, 0}),
           V(2, A::Ir35204{0x7A, 1200, 2000, 5, 1200, 0, 25, 1, 0}),
           V(3, A::Ir35204{0x7E, 1200, 2000, 5, 1200, 0, 25, 1, 0}),
           V(4, A::Ir35204{0x78, 950, 1800, 5, 950, 0, 0, 1, 0}), V(5, A::F72262{0x62, 2, 1000, 1500, 1000, 2490})}};
}

BoardControlTable Board11() {
  // Boards 11 and 12 share this table.
  return {DesktopChannels(),
          {V(0, A::Ir35204{0x60, 700, 2000, 5, 1050, 0, 0, 2, 0}), V(1, A::Ir35204{0x68, 1200, 2000, 5, 1200, 0, 25, 1, 0}),
           V(2, A::F72262{0x62, 3, 975, 1800, 975, 2490}), V(3, A::F72262{0x6A, 1, 1000, 1800, 1000, 2490}),
           V(4, A::F72262{0x6A, 2, 1200, 2500, 1200, 2490}), V(5, A::F72262{0x62, 2, 1000, 1600, 1000, 2490}),
           V(6, A::F72262{0x6A, 3, 1000, 1800, 1000, 2490}),
           C(7, A::Ir35204{0x60, 800, 2000, 5, 1200, 11, 0, 1, 0}),
           C(8, A::Ir35204{0x60, -500, 500, 10, 0, 10, 0, 1, 1})}};
}

BoardControlTable Board13() {
  // Six named channels, each bound to one F72262 entry.
  return {{{"VSA", 0}, {"DIMM Voltage", 1}, {"VCCIO", 2}, {"VCCPLL", 3}, {"VCCPLL_OC", 4}, {"PCH 1.0V", 5}},
          {V(0, A::F72262{0x6A, 3, 700, 2000, 1050, 2490}), V(1, A::F72262{0x62, 1, 1200, 2000, 1200, 2490}),
           V(2, A::F72262{0x62, 3, 975, 1800, 975, 2490}), V(3, A::F72262{0x6A, 1, 1000, 1800, 1000, 2490}),
           V(4, A::F72262{0x6A, 2, 1200, 2500, 1200, 2490}), V(5, A::F72262{0x62, 2, 1000, 1600, 1000, 2490})}};
}

// Boards 14 to 17: the VCCIO DAC's address and base differ.
BoardControlTable SkylakeBoard(uint8_t vccio_address, int32_t vccio_base_mv) {
  // Board 14 passes 0x6A and 975, board 15 passes 0x62 and 975, and boards 16 and 17 pass 0x62 and
  // 1000.
  return {SkylakeChannels(),
          {V(0, A::Ir35201{0x60, 700, 2000, 5, 1050, 0, 2, 0}), V(1, A::Ir3570b{0x68, 1200, 2000, 1200, 25, 1}),
           V(2, A::F72262{vccio_address, 3, 950, 1800, vccio_base_mv, 2490}),
           V(3, A::F72262{0x62, 2, 1000, 1600, 1000, 2490}), V(4, A::F72262{0x62, 1, 1800, 2500, 1800, 2490}),
           C(5, A::Ir35201{0x60, 800, 2000, 5, 1200, 11, 1, 0}), C(6, A::Ir35201{0x60, -500, 500, 5, 0, 10, 1, 1})}};
}

// Boards 18 to 22: the memory loops' VID offset and the strap differ.
BoardControlTable X99Board(int32_t dimm_vid_offset_mv, StrapMv strap) {
  // Board 18 passes 45 and kStrapA2Bit1; boards 19 to 22 pass 25 and kStrapB2Bit3. The channel-5
  // entry carries the strap itself, so its base is read from the Super I/O only when MakeControl
  // builds it.
  return {X99Channels(),
          {V(0, A::Ir3563a{0x50, 1800, 0x2D}), V(1, A::Ir3570b{0x68, 800, 2000, 1200, dimm_vid_offset_mv, 1}),
           V(2, A::Ir3570b{0x64, 800, 2000, 1200, dimm_vid_offset_mv, 1}),
           V(3, A::Ir3570b{0x68, 1500, 2700, 2500, 0, 2}), V(4, A::Ir3570b{0x64, 1500, 2700, 2500, 0, 2}),
           V(5, A::F72262{0x6A, 2, 800, 1800, strap, 1050}), V(6, A::F72262{0x6A, 1, 1050, 1600, 1050, 2490}),
           V(7, A::F72262{0x6A, 3, 1200, 2000, 1500, 1050})}};
}

Entries Z97Dacs() {
  // The two DAC entries on channels 2 and 3 that every Z97 board shares.
  return {V(2, A::F72262{0x6A, 1, 700, 1600, 1050, 2490}), V(3, A::F72262{0x6A, 2, 700, 1600, 1500, 2490})};
}

BoardControlTable Z97Board(Entries first) {
  // The caller's entries come first and the shared DACs are appended after them, so FindControl
  // meets channels 0 and 1 before 2 and 3.
  Entries controls = std::move(first);
  for (ControlEntry& entry : Z97Dacs()) controls.push_back(std::move(entry));
  return {Z97Channels(), std::move(controls)};
}

BoardControlTable X79Board(bool chl8328) {
  BoardControlTable table;
  // Boards 30 and 31 take the first layout; boards 32 to 34 take the CHL8328 one, which swaps the
  // names of channels 3 and 4.
  if (!chl8328) {
    table.channels = {{"CPU Vcore", 0}, {"DIMM 1-4", 1}, {"DIMM 5-8", 2}, {"VSA", 3},
                      {"VCCIO", 4},     {"CPU VPLL", 5}, {"PCH 1.1V", 6}};
    table.controls = {V(0, A::Ir3567a{1200, 255, 1}), V(1, A::Chl8325aZq23{0x64, 1990, 1550, 265}),
                      V(2, A::Chl8325aZq23{0x68, 1990, 1550, 265}), V(3, A::Ir3567a{1050, 285, 2}),
                      V(4, A::Chl8325aZq23{0x6C, 1552, 1050, 280})};
  } else {
    table.channels = {{"CPU Vcore", 0}, {"DIMM 1-2", 1}, {"DIMM 3-4", 2}, {"VCCIO", 3},
                      {"VSA", 4},       {"CPU VPLL", 5}, {"PCH 1.1V", 6}};
    table.controls = {V(0, A::Chl8328{0x60, 1990, 1200, 1}), V(1, A::Chl8328{0x64, 1990, 1500, 1}),
                      V(2, A::Chl8328{0x68, 1990, 1500, 1}), V(3, A::Chl8328{0x6C, 1552, 1050, 1}),
                      V(4, A::Chl8328{0x60, 1990, 1050, 2})};
  }
  // These three entries are appended in both layouts, after the layout's own five.
  table.controls.push_back(V(5, A::F72262{0x62, 1, 900, 2600, 1800, 1250}));
  table.controls.push_back(V(6, A::F72262{0x6A, 1, 1100, 1750, 1100, 4000}));
  table.controls.push_back(C(7, A::F72262{0x6A, 3, 1500, 1750, 1500, 2500}));
  return table;
}

}  // namespace

// Only processor models 0x5E and 0x9E count as desktop; every other model picks the high-end
// tables of boards 7 to 10.
bool IsDesktopProcessorModel(uint32_t cpu_model) { return cpu_model == 0x5E || cpu_model == 0x9E; }

BoardControlTable SelectControlTable(Tamber_Hardware::BoardModel board, uint32_t cpu_model) {
  // Only boards 7 to 10 use this flag.
  const bool desktop = IsDesktopProcessorModel(cpu_model);
  switch (board) {
    case 0: return Board0();
    case 1: return Board1();
    // Boards 2 and 6 have a single channel. Board 2 drives it through the Super I/O GPIO, and
    // board 6 through one Up1816p entry.
    case 2: return {{{"DIMM Voltage", 0}}, {V(0, A::Siogpio{})}};
    case 3: return Board3();
    case 4: return Board4();
    case 5: return Board5();
    case 6: return {{{"DIMM Voltage", 0}}, {V(0, A::Up1816p{0x20, 1, 1200, {2000, 1600}, 1200, 1})}};
    case 7: return desktop ? Board7Desktop() : Board7Hedt();
    case 8: return desktop ? Board8Desktop() : Board8Hedt();
    case 9: return desktop ? ByRailName(DesktopChannels(), Board9Hedt()) : Board9Hedt();
    case 10: return desktop ? Board10Desktop() : Board10Hedt();
    case 11: case 12: return Board11();
    case 13: return Board13();
    case 14: return SkylakeBoard(0x6A, 975);
    case 15: return SkylakeBoard(0x62, 975);
    case 16: case 17: return SkylakeBoard(0x62, 1000);
    case 18: return X99Board(45, kStrapA2Bit1);
    case 19: case 20: case 21: case 22: return X99Board(25, kStrapB2Bit3);
    case 23: case 27:
      return Z97Board({V(0, A::Chl8325aZq24{1500, 3050, 1700, 0}), V(1, A::Chl8325aZq24{1200, 1990, 1500, 1})});
    case 24:
      return Z97Board({V(0, A::Ir3563a{0x60, 1800, 0x2A}), V(1, A::F72262{0x6A, 3, 1200, 2300, 1500, 2490})});
    // Board 28's table plus a control-sensor entry on channel 4.
    case 25: case 26: case 29: {
      BoardControlTable table = Z97Board({V(0, A::Ir3563a{0x60, 1700, 0x2D}), V(1, A::Chl8325a{})});
      table.controls.push_back(C(4, A::F72262{0x6A, 3, 800, 1200, 900, 2490}));
      return table;
    }
    case 28: return Z97Board({V(0, A::Ir3563a{0x60, 1700, 0x2D}), V(1, A::Chl8325a{})});
    case 30: case 31: return X79Board(false);
    case 32: case 33: case 34: return X79Board(true);
    // Any model without a case, such as 35 or 36, gets no channels and no controls, so FindControl
    // finds nothing there.
    default: return {};
  }
}

const ControlEntry* FindControl(const BoardControlTable& table, uint32_t channel, ControlTarget target) {
  // The first entry matching both channel and target wins. The pointer points into table.controls,
  // so it is usable only while the table lives and its controls are not changed.
  for (const ControlEntry& entry : table.controls)
    if (entry.channel == channel && entry.target == target) return &entry;
  return nullptr;
}

int32_t ReadStrapBase(const StrapMv& strap, const Tamber_Hardware_LPC::SuperIOConfig& superio) {
  std::optional<uint8_t> value;
  // The sequence reports success only once a value is read. The return value is not used, so a
  // value read before a failed exit is still taken.
  Tamber_Hardware_LPC::RunConfigSequence(superio, kStrapIsaBusWaitMs,
                                         [&](const Tamber_Hardware_LPC::SuperIOConfig& config) {
                                           if (config.SelectGpioDevice()) value = config.ReadRegister(strap.reg);
                                           return value.has_value();
                                         });
  // With no Super I/O, no mutex or a failed read, the larger of the two values is used; with 1050
  // and 950 that gives 1050.
  if (!value) return std::max(strap.clear_mv, strap.set_mv);
  // E.g. with bit 1, a register value of 0x02 gives set_mv and 0x05 gives clear_mv.
  return (*value >> strap.bit & 1) != 0 ? strap.set_mv : strap.clear_mv;
}

std::unique_ptr<Tamber_Hardware::IControl> MakeControl(const ControlSpec& spec, const ControlContext& context) {
  namespace L = Tamber_Hardware_LPC;
  // Every driver gets the same sensor and settings from context. The OEM digit only chooses among
  // maxima through For, and the Super I/O config goes to the strap read, IR3563A and SIOGPIO.
  const Tamber_Hardware::ISensor& s = context.sensor;
  Tamber_Hardware::ISettings* st = context.settings;
  const uint32_t oem = context.oem_digit;
  return std::visit(
      [&](const auto& a) -> std::unique_ptr<Tamber_Hardware::IControl> {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, A::Chl8325a>) {
          return std::make_unique<L::CHL8325A>(s, st);
        } else if constexpr (std::is_same_v<T, A::Chl8325aZq23>) {
          return std::make_unique<L::CHL8325A_Zq23>(s, st, a.address, a.maximum_mv, a.default_mv, a.vid_base_mv);
        } else if constexpr (std::is_same_v<T, A::Chl8325aZq24>) {
          return std::make_unique<L::CHL8325A_Zq24>(s, st, a.minimum_mv, a.maximum_mv, a.default_mv, a.page);
        } else if constexpr (std::is_same_v<T, A::Chl8328>) {
          return std::make_unique<L::CHL8328>(s, st, a.address, a.maximum_mv, a.default_mv, a.loop);
        } else if constexpr (std::is_same_v<T, A::F72262>) {
          // A StrapMv base is resolved here, once per construction, with a Super I/O read under
          // the ISA-bus mutex. A plain value is used as written.
          const int32_t base = std::holds_alternative<StrapMv>(a.base_mv)
                                   ? ReadStrapBase(std::get<StrapMv>(a.base_mv), context.superio)
                                   : std::get<int32_t>(a.base_mv);
          return std::make_unique<L::F72262>(s, st, a.address, a.reg, a.minimum_mv, a.maximum_mv.For(oem), base,
                                             a.resistance);
        } else if constexpr (std::is_same_v<T, A::Ir35201>) {
          return std::make_unique<L::IR35201>(s, st, a.address, a.minimum_mv, a.maximum_mv.For(oem), a.step_mv,
                                              a.default_mv, a.default_mode, a.loop, a.kind);
        } else if constexpr (std::is_same_v<T, A::Ir35204>) {
          return std::make_unique<L::IR35204>(s, st, a.address, a.minimum_mv, a.maximum_mv.For(oem), a.step_mv,
                                              a.default_mv, a.default_mode, a.vid_offset_mv, a.loop, a.kind);
        } else if constexpr (std::is_same_v<T, A::Ir3563a>) {
          return std::make_unique<L::IR3563A>(s, st, a.address, a.default_mv, a.gpio_selector, context.superio);
        } else if constexpr (std::is_same_v<T, A::Ir3567a>) {
          return std::make_unique<L::IR3567A>(s, st, a.default_mv, a.vid_base_mv, a.loop);
        } else if constexpr (std::is_same_v<T, A::Ir3570b>) {
          return std::make_unique<L::IR3570B>(s, st, a.address, a.minimum_mv, a.maximum_mv, a.default_mv,
                                              a.vid_offset_mv, a.loop);
        } else if constexpr (std::is_same_v<T, A::Isl69138>) {
          return std::make_unique<L::ISL69138>(s, st, a.address, a.minimum_mv, a.maximum_mv.For(oem), a.default_mv,
                                               a.default_mode, a.page);
        } else if constexpr (std::is_same_v<T, A::Isl95138>) {
          return std::make_unique<L::ISL95138>(s, st, a.address, a.minimum_mv, a.maximum_mv.For(oem), a.step_mv,
                                               a.default_mv, a.default_mode, a.page, a.reg);
        } else if constexpr (std::is_same_v<T, A::Siogpio>) {
          return std::make_unique<L::SIOGPIO>(s, st, context.superio);
        } else {
          // Up1816p must be the last remaining alternative. Adding a ControlSpec alternative
          // without its own branch stops the build here.
          static_assert(std::is_same_v<T, A::Up1816p>);
          return std::make_unique<L::UP1816P>(s, st, a.address, a.reg, a.minimum_mv, a.maximum_mv.For(oem), a.base_mv,
                                              a.polarity);
        }
      },
      spec);
}

// Returns a short text naming the bus, address and loop, page or register, together with a default
// mode. For example, an F72262 at address 0x6A with register 3 gives "dac 6A register 3".
ControlOutput ControlOutputOf(const ControlSpec& spec) {
  using Tamber::Text::Format;
  return std::visit(
      [](const auto& a) -> ControlOutput {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, A::Chl8325a>) {
          return {Format("chl %02X loop 1", Tamber_Hardware_LPC::CHL8325A::kAddress), 0};
        } else if constexpr (std::is_same_v<T, A::Chl8325aZq23>) {
          return {Format("chl %02X loop 1", a.address), 0};
        } else if constexpr (std::is_same_v<T, A::Chl8325aZq24>) {
          return {Format("pmbus %02X page %d", Tamber_Hardware_LPC::CHL8325A_Zq24::kAddress, a.page), 0};
        } else if constexpr (std::is_same_v<T, A::Chl8328>) {
          return {Format("chl %02X loop %d", a.address, a.loop), 0};
        } else if constexpr (std::is_same_v<T, A::F72262> || std::is_same_v<T, A::Up1816p>) {
          return {Format("dac %02X register %d", a.address, a.reg), 0};
        } else if constexpr (std::is_same_v<T, A::Ir35201> || std::is_same_v<T, A::Ir35204>) {
          // Only the Ir35201, Ir35204, Isl69138 and Isl95138 branches pass on their default_mode;
          // every other branch gives 0.
          return {Format("ir %02X loop %d", a.address, a.loop), a.default_mode};
        } else if constexpr (std::is_same_v<T, A::Ir3563a>) {
          return {Format("ir %02X loop 1", a.address), 0};
        } else if constexpr (std::is_same_v<T, A::Ir3567a>) {
          return {Format("ir %02X loop %d", Tamber_Hardware_LPC::IR3567A::kAddress, a.loop), 0};
        } else if constexpr (std::is_same_v<T, A::Ir3570b>) {
          return {Format("ir %02X loop %d", a.address, a.loop), 0};
        } else if constexpr (std::is_same_v<T, A::Isl69138> || std::is_same_v<T, A::Isl95138>) {
          return {Format("pmbus %02X page %d", a.address, a.page), a.default_mode};
        } else {
          // Siogpio must be the last alternative, so a new spec type without a branch stops the
          // build here.
          static_assert(std::is_same_v<T, A::Siogpio>);
          return {"superio gpio F1 bit 7", 0};
        }
      },
      spec);
}

}  // namespace Tamber_Hardware_Mainboard
