/*
 * Builds the voltage control rows that a processor offers, one list per microarchitecture. Each
 * row carries an index, a label, a flag for whether it is a real control, a voltage plane, a
 * minimum and maximum in mV, a step, a default and a mode number. ProcessorVoltageControlRows
 * picks a helper by microarchitecture. The helper shapes the list and its ranges from the board
 * model, the OEM digit, the core count and whether the processor has integrated graphics. Row and
 * Bare are the only builders, so every row's member order follows theirs.
 */
#include "hardware/cpu/haswell_voltage.h"

namespace Tamber_Hardware_CPU {
namespace {

// The third aggregate member is set true here, and that is what separates a controllable row from
// a Bare one.
ProcessorControlRow Row(int32_t index, const char* name, VoltagePlane plane, int32_t minimum_mv, int32_t maximum_mv,
                        int32_t step_mv, int32_t default_mv, int32_t mode) {
  return {index, name, true, plane, minimum_mv, maximum_mv, step_mv, default_mv, mode};
}

// A control sensor without a control.
ProcessorControlRow Bare(int32_t index, const char* name) { return {index, name, false, kPlaneIaCores, 0, 0, 1, 0, 0}; }

// The row index is not the row's position in the list, because indices 6, 8 and 10 are never used.
// For example, a client part without graphics yields indices 0, 1, 4, 5, 7, 9 and 11 at positions
// 0 to 6.
std::vector<ProcessorControlRow> HaswellRows(bool client, bool graphics) {
  // Client parts step 5 mV, the E/EP parts 1 mV.
  const int32_t step = client ? 5 : 1;
  // Every override row runs from 800 to 2000 mV with default 1000 and mode 2. Every offset row
  // runs from -1000 to 998 mV with default 0 and mode 5, except the VSA, IOA and IOD offsets,
  // which use mode 6.
  std::vector<ProcessorControlRow> rows = {
      Row(0, "CPU Override", kPlaneIaCores, 800, 2000, step, 1000, 2),
      Row(1, "CPU Offset", kPlaneIaCores, -1000, 998, step, 0, 5),
  };
  // The GT pair needs both flags, and the E/EP path passes false for both, so those parts never
  // get GT rows.
  if (client && graphics) {
    rows.push_back(Row(2, "GT Override", kPlaneGt, 800, 2000, step, 1000, 2));
    rows.push_back(Row(3, "GT Offset", kPlaneGt, -1000, 998, step, 0, 5));
  }
  rows.push_back(Row(4, "RING Override", kPlaneRing, 800, 2000, step, 1000, 2));
  rows.push_back(Row(5, "RING Offset", kPlaneRing, -1000, 998, step, 0, 5));
  rows.push_back(Row(7, "VSA Offset", kPlaneSystemAgent, -1000, 998, step, 0, 6));
  // The IOA and IOD offsets appear only on client parts, so E/EP lists end at index 7.
  if (client) {
    rows.push_back(Row(9, "IOA Offset", kPlaneAnalogIo, -1000, 998, step, 0, 6));
    rows.push_back(Row(11, "IOD Offset", kPlaneDigitalIo, -1000, 998, step, 0, 6));
  }
  return rows;
}

// These labels are shared by the Skylake, Skylake-X, Kaby Lake-X and Coffee Lake lists, so a row
// with the same role has the same name everywhere. The target labels appear twice per plane, at
// indices 0 and 2 or 4 and 6.
constexpr const char* kVcoreTarget = "Vcore Target Voltage";
constexpr const char* kVcoreOffset = "Vcore Offset Voltage";
constexpr const char* kVgtTarget = "VGT Target Voltage";
constexpr const char* kVgtOffset = "VGT Offset Voltage";

// Board 13 caps row 0 at 1500 mV and adds offset row 1 and a second target row 2. Any other board
// gets row 0 up to 2000 mV plus the graphics rows.
std::vector<ProcessorControlRow> SkylakeRows(Tamber_Hardware::BoardModel board, bool graphics) {
  std::vector<ProcessorControlRow> rows = {
      Row(0, kVcoreTarget, kPlaneIaCores, 800, board == 13 ? 1500 : 2000, 1, 1200, 8)};
  if (board == 13) {
    rows.push_back(Row(1, kVcoreOffset, kPlaneIaCores, -500, 500, 1, 0, 10));
    rows.push_back(Row(2, kVcoreTarget, kPlaneIaCores, 800, 2000, 1, 1200, 12));
  }
  // The three GT rows depend only on the graphics flag, never on the board.
  if (graphics) {
    rows.push_back(Row(4, kVgtTarget, kPlaneGt, 800, 1500, 1, 1000, 16));
    rows.push_back(Row(5, kVgtOffset, kPlaneGt, -500, 500, 1, 0, 18));
    rows.push_back(Row(6, kVgtTarget, kPlaneGt, 800, 1500, 1, 1000, 20));
  }
  return rows;
}

// Always six rows. Only their ranges vary with the board and the OEM flag.
std::vector<ProcessorControlRow> SkylakeXRows(Tamber_Hardware::BoardModel board, bool oem) {
  // Boards 7 and 9 narrow the ranges unless the OEM digit is set.
  const bool narrow_board = board == 7 || board == 9;
  // The narrow limit applies only to boards 7 or 9 without OEM. For example, board 7 without OEM
  // gets a Vcore maximum of 1500 and an offset maximum of 300, board 7 with OEM gets 2000 and 500,
  // and board 3 gets 2000 and 500 either way.
  const auto upper = [&](int32_t wide, int32_t narrow) { return narrow_board && !oem ? narrow : wide; };
  // The mesh minimums follow the board alone, so board 9 with OEM still starts at 900 mV while
  // reaching 2000 mV.
  const int32_t mesh_target_min = narrow_board ? 900 : 1200;
  const int32_t mesh_second_min = narrow_board ? 900 : 1000;
  const int32_t mesh_max = narrow_board ? upper(2000, 1400) : 2000;
  return {
      Row(0, kVcoreTarget, kPlaneIaCores, 1200, upper(2000, 1500), 1, 1200, 8),
      Row(1, kVcoreOffset, kPlaneIaCores, -500, upper(500, 300), 1, 0, 10),
      Row(2, kVcoreTarget, kPlaneIaCores, 1000, upper(2000, 1500), 1, 1000, 12),
      Row(8, "Vmesh Target Voltage", kPlaneRing, mesh_target_min, mesh_max, 1, 1200, 24),
      Row(9, "Vmesh Offset Voltage", kPlaneRing, -500, upper(500, 300), 1, 0, 26),
      Row(10, "Vmesh Target Voltage", kPlaneRing, mesh_second_min, mesh_max, 1, 1000, 28),
  };
}

std::vector<ProcessorControlRow> CoffeeLakeRows(Tamber_Hardware::BoardModel board, bool oem, int32_t cores,
                                                bool graphics) {
  // Boards 2 and 6 get no rows at all.
  if (board == 2 || board == 6) return {};
  // Boards 0 and 1 start Vcore at 800 mV and have a real offset control. Other boards start at
  // 1200 mV and keep index 1 only as a Bare row.
  const bool first_boards = board == 0 || board == 1;
  int32_t vcore_max = 1500;
  // OEM on boards 0 or 1 raises the Vcore maximum: 8 cores give 1720 mV and 6 cores give 1520 mV.
  // OEM on any other board leaves it at 1500 mV.
  if (first_boards && oem) vcore_max = cores > 6 ? 1720 : 1520;
  std::vector<ProcessorControlRow> rows = {
      Row(0, kVcoreTarget, kPlaneIaCores, first_boards ? 800 : 1200, vcore_max, 1, 1200, 8),
      first_boards ? Row(1, kVcoreOffset, kPlaneIaCores, -500, oem ? 500 : 300, 1, 0, 10) : Bare(1, kVcoreOffset),
  };
  if (graphics) {
    rows.push_back(Row(4, kVgtTarget, kPlaneGt, 1200, 1500, 1, 1200, 16));
    // OEM widens the GT offset maximum from 300 to 500 mV and the second GT target from 1400 to
    // 1500 mV, regardless of board.
    rows.push_back(Row(5, kVgtOffset, kPlaneGt, -500, oem ? 500 : 300, 1, 0, 18));
    rows.push_back(Row(6, kVgtTarget, kPlaneGt, 1000, oem ? 1500 : 1400, 1, 1000, 20));
  }
  return rows;
}

}  // namespace

std::vector<ProcessorControlRow> ProcessorVoltageControlRows(Microarchitecture microarchitecture,
                                                             Tamber_Hardware::BoardModel board, uint32_t oem_digit,
                                                             int32_t core_count, bool integrated_graphics) {
  // Any non-zero OEM digit counts as set.
  const bool oem = oem_digit != 0;
  switch (microarchitecture) {
    case kHaswell:
    case kBroadwell:
      return HaswellRows(true, integrated_graphics);
    case kHaswellE:
    case kBroadwellE:
      // E/EP parts take the 1 mV step and never get GT, IOA or IOD rows.
      return HaswellRows(false, false);
    case kSkylake:
    case kKabyLake:
      return SkylakeRows(board, integrated_graphics);
    case kSkylakeX:
      return SkylakeXRows(board, oem);
    case kKabyLakeX: {
      std::vector<ProcessorControlRow> rows = {Row(0, kVcoreTarget, kPlaneIaCores, 1200, 1500, 1, 1200, 8)};
      // Only board 10 adds the Kaby Lake-X offset row.
      if (board == 10) rows.push_back(Row(1, kVcoreOffset, kPlaneIaCores, -500, 500, 1, 0, 10));
      return rows;
    }
    case kCoffeeLake:
      return CoffeeLakeRows(board, oem, core_count, integrated_graphics);
    default:
      // Microarchitectures not listed get an empty list.
      return {};
  }
}

}  // namespace Tamber_Hardware_CPU
