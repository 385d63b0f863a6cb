/*
 * Chooses, for one detected monitoring chip on a recognised board, which chip inputs become
 * voltage, temperature, fan and control sensors, with their names and voltage scaling, and turns
 * the choice into a SensorLayout. All choices live in one static table of SensorList records that
 * is built on first use. FindSensorList maps the chip id to a family and scans the table in order.
 * It tests each record's board mask, manufacturer mask, processor-model condition, address
 * condition and, only when needed, an integrated-graphics probe, and the first record that passes
 * wins. MakeLayout then expands the chosen record's compact rows into descriptors through the
 * VoltageDescriptor factories, and SelectSensorLayout chains the two steps.
 */
#include "board/mainboard/sensor_tables.h"

#include <initializer_list>

#include "board/lpc/chip_ids.h"
#include "hardware/driver/ring0.h"

namespace Tamber_Hardware_Mainboard {
namespace {

using Tamber_Hardware::BoardModel;

// Builds a board mask with bit n set for each model n listed; for example Boards({1, 3}) is 0b1010
// = 0xA and Boards({25, 26, 28, 29}) sets four bits. A model listed twice sets its bit once. The
// shift is on a 64-bit value, so models must lie in 0..63.
constexpr uint64_t Boards(std::initializer_list<int> models) {
  uint64_t mask = 0;
  for (int model : models) mask |= uint64_t{1} << model;
  return mask;
}

// Inclusive range form of Boards: BoardRange(2, 4) sets bits 2, 3 and 4, giving 0x1C. When first >
// last the loop never runs and the mask is 0, which matches no board.
constexpr uint64_t BoardRange(int first, int last) {
  uint64_t mask = 0;
  for (int model = first; model <= last; ++model) mask |= uint64_t{1} << model;
  return mask;
}

// Manufacturer masks: bit n stands for manufacturer code n and is tested against 1 <<
// query.manufacturer in FindSensorList. kMakerOnly1 is 0x02, kMakers0or1 is 0x03 and kIntelOnly is
// 0x04, so a query with manufacturer 1 passes the first two and fails the third.
constexpr uint8_t kMakerOnly1 = 1u << 1;
constexpr uint8_t kMakers0or1 = (1u << 0) | (1u << 1);
constexpr uint8_t kIntelOnly = 1u << 2;

using enum ChipFamily;
using enum CpuCondition;
using enum GraphicsCondition;
using enum AddressCondition;

// Each list: chip family, boards, manufacturer codes, conditions on the
// processor model, the integrated graphics and the address; then voltages
// (input, name, conversion), temperatures, fans and control sensors
// (channel, name), each in the order the sensors are made.
const std::vector<SensorList>& BuildTables() {
  // A function-local static, built once on the first call and then shared; C++ makes that first
  // initialisation thread-safe. Each voltage row's conversion is a Conversion record with a form
  // and parameters, not a VoltageDescriptor; MakeVoltage expands it later. Because FindSensorList
  // takes the first record that passes, record order matters wherever two records could pass the
  // same query. Records for one family and board that differ only in processor model, graphics or
  // address conditions are written so that at most one of them passes: 5E/9E against other models,
  // present against absent, 58/5C against 5A/5E. Moving a broader record such as kAnyGraphics
  // above a narrower one for the same board would hide the narrower one. Within each record, the
  // order of rows is the order in which the sensors are created.
  static const std::vector<SensorList> tables = {
      // Embedded controller.
      {kEmbeddedController, Boards({0}), kMakerOnly1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{2, "CPU VCore", Gain(1.0f)}, {3, "DIMM Voltage", Gain(1.0f)}, {4, "VCC", Gain(1.0f)},
        {5, "PCH Voltage", Gain(1.0f)}, {6, "+12V", Gain(1.0f)}, {7, "VCC3", Gain(1.0f)}, {8, "VSA", Gain(1.0f)},
        {9, "VCCIO", Gain(1.0f)}, {10, "VCCST", Gain(1.0f)}, {11, "VCCPLL", Gain(1.0f)},
        {12, "VCCPLL_OC", Gain(1.0f)}, {13, "VGT", Gain(1.0f)}, {18, "5V Dual", Gain(1.0f)},
        {19, "12V FLT CPU", Gain(1.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU_Fan1"}, {1, "CPU_Fan2"}, {2, "CHA_Fan"}, {3, "SYS_Fan1"}, {4, "PWR_Fan"}, {5, "AUX_Fan"},
        {6, "SYS_Fan2"}, {7, "SYS_Fan3"}},
       {{11, "Vcore Target Voltage"}}},

      // Board-monitor microcontroller.
      {kBoardMonitor, Boards({1, 3}), kMakerOnly1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{0, "VCCPLL", Gain(1.0f)}, {1, "VCCPLL_OC", Gain(1.0f)}, {2, "VCCST", Gain(1.0f)}},
       {},
       {},
       {}},

      // LPC1224.
      {kLpc1224, Boards({25, 26, 28, 29}), kMakerOnly1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{2, "IA Core 1 Voltage", Gain(1.0f)}, {1, "IA Core 2 Voltage", Gain(1.0f)},
        {0, "IA Core 3 Voltage", Gain(1.0f)}, {3, "IA Core 4 Voltage", Gain(1.0f)}, {4, "IO Voltage", Gain(1.0f)},
        {5, "iGFX Voltage", Gain(1.0f)}, {6, "Ring Voltage", Gain(1.0f)}, {7, "VSA Voltage", Gain(1.0f)}},
       {},
       {},
       {}},

      // Fintek hardware monitor.
      {kFintek, Boards({1}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{1, "CPU Vcore", Gain(1.0f)}, {2, "DIMM Voltage", Gain(1.0f)}, {3, "VCC", Divider(200000.0f, 47000.0f)},
        {4, "PCH 1.05V", Gain(1.0f)}, {6, "+12V", Divider(200000.0f, 24300.0f)}, {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU1 Fan"}, {1, "CPU2 Fan"}, {2, "CHA Fan"}},
       {{7, "Vcore Target Voltage"}}},
      {kFintek, Boards({2}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{1, "CPU Vcore", Gain(1.0f)}, {2, "DIMM Voltage", Gain(1.0f)}, {3, "PCH 1.05V", Gain(1.0f)},
        {0, "VCC3", Divider(150.0f, 150.0f)}, {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "PWM Temperature"}, {1, "SYS Temperature"}},
       {{0, "CPU Fan"}, {1, "SYS Fan"}, {2, "CHA Fan"}},
       {}},
      {kFintek, Boards({3}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{1, "CPU Vcore", Gain(1.0f)}, {2, "DIMM Voltage", Gain(1.0f)}, {3, "VCC", Divider(200000.0f, 47000.0f)},
        {4, "PCH 1.0V", Gain(1.0f)}, {6, "+12V", Divider(200000.0f, 24300.0f)}, {0, "VCC3", Divider(150.0f, 150.0f)},
        {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU1 Fan"}, {1, "CPU2 Fan"}, {2, "CHA Fan"}},
       {{7, "Vcore Target Voltage"}, {8, "Vcore Offset Voltage"}}},
      {kFintek, Boards({4, 5}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{1, "CPU Vcore", Gain(1.0f)}, {2, "DIMM Voltage", Gain(1.0f)}, {3, "VCC", Divider(200000.0f, 47000.0f)},
        {4, "PCH 1.0V", Gain(1.0f)}, {6, "+12V", Divider(200000.0f, 24300.0f)}, {0, "VCC3", Divider(150.0f, 150.0f)},
        {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU1 Fan"}, {1, "CPU2 Fan"}, {2, "CHA Fan"}},
       {{5, "VCCPLL"}, {6, "VCCPLL_OC"}, {7, "Vcore Target Voltage"}, {8, "Vcore Offset Voltage"}}},
      {kFintek, Boards({6}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{1, "CPU Vcore", Gain(1.0f)}, {2, "DIMM Voltage", Gain(1.0f)}, {3, "PCH 1.05V", Gain(1.0f)},
        {0, "VCC3", Divider(150.0f, 150.0f)}, {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "PWM Temperature"}, {1, "SYS Temperature"}},
       {{0, "CPU1 Fan"}, {1, "CPU2 Fan"}, {2, "CHA Fan"}},
       {{1, "VSA"}}},
      {kFintek, Boards({7, 8}), kMakers0or1, kModel5Eor9E, kAnyGraphics, kAnyAddress,
       {{1, "CPU Vcore", Explicit(1100.0f, 2000.0f, -0.073f)}, {5, "DIMM Voltage", Explicit(47000.0f, 100000.0f, -0.002f)},
        {4, "PCH 1.0V", Explicit(1.0f, 10000.0f, -160.0f)}, {3, "+5V", Divider(200000.0f, 47000.0f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {0, "VCC3", Divider(150.0f, 150.0f)},
        {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU1 Fan"}, {1, "CPU2 Fan"}, {2, "PWR Fan"}},
       {{10, "Vcore Offset Voltage"}, {11, "Vcore Target Voltage"}}},
      {kFintek, Boards({7, 8}), kMakers0or1, kOtherModel, kAnyGraphics, kAnyAddress,
       {{1, "CPU VIN", Explicit(1100.0f, 2000.0f, -0.073f)}, {2, "DIMM Voltage AB", Explicit(47000.0f, 100000.0f, -0.028f)},
        {5, "DIMM Voltage CD", Explicit(47000.0f, 100000.0f, -0.002f)},
        {4, "PCH 1.0V", Explicit(1.0f, 10000.0f, -160.0f)}, {3, "+5V", Divider(200000.0f, 47000.0f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {0, "VCC3", Divider(150.0f, 150.0f)},
        {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU1 Fan"}, {1, "CPU2 Fan"}, {2, "PWR Fan"}},
       {}},
      {kFintek, Boards({9}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{1, "CPU VIN", Divider(1100.0f, 2000.0f)}, {2, "DIMM Voltage AB", Divider(47000.0f, 100000.0f)},
        {5, "DIMM Voltage CD", Divider(47000.0f, 100000.0f)}, {4, "PCH 1.0V", Gain(1.0f)},
        {3, "+5V", Divider(200000.0f, 47000.0f)}, {6, "+12V", Divider(200000.0f, 24300.0f)},
        {0, "VCC3", Divider(150.0f, 150.0f)}, {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU1 Fan"}, {1, "CPU2 Fan"}, {2, "PWR Fan"}},
       {}},
      {kFintek, Boards({10}), kMakers0or1, kModel5Eor9E, kAnyGraphics, kAnyAddress,
       {{1, "CPU Vcore", Divider(1100.0f, 2000.0f)}, {5, "DIMM Voltage", Divider(47000.0f, 100000.0f)},
        {4, "PCH 1.0V", Gain(1.0f)}, {3, "+5V", Divider(200000.0f, 47000.0f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {0, "VCC3", Divider(150.0f, 150.0f)},
        {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU1 Fan"}, {1, "CPU2 Fan"}, {2, "CHA Fan"}},
       {{7, "Vcore Target Voltage"}}},
      {kFintek, Boards({10}), kMakers0or1, kOtherModel, kAnyGraphics, kAnyAddress,
       {{1, "CPU VIN", Divider(1100.0f, 2000.0f)}, {2, "DIMM Voltage AB", Divider(47000.0f, 100000.0f)},
        {5, "DIMM Voltage CD", Divider(47000.0f, 100000.0f)}, {4, "PCH 1.0V", Gain(1.0f)},
        {3, "+5V", Divider(200000.0f, 47000.0f)}, {6, "+12V", Divider(200000.0f, 24300.0f)},
        {0, "VCC3", Divider(150.0f, 150.0f)}, {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU1 Fan"}, {1, "CPU2 Fan"}, {2, "CHA Fan"}},
       {}},
      {kFintek, Boards({11, 12}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{1, "CPU Vcore", Divider(10000.0f, 7500.0f)}, {2, "DIMM Voltage", Divider(47000.0f, 100000.0f)},
        {4, "PCH 1.0V", Gain(1.0f)}, {6, "+12V", Divider(200000.0f, 24300.0f)},
        {3, "VCC", Divider(200000.0f, 47000.0f)}, {0, "VCC3", Divider(150.0f, 150.0f)},
        {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU1 Fan"}, {1, "CPU2 Fan"}, {2, "CHA Fan"}},
       {{7, "Vcore Target Voltage"}, {8, "Vcore Offset Voltage"}}},
      {kFintek, Boards({13}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{1, "CPU Vcore", Divider(10000.0f, 7500.0f)}, {2, "DIMM Voltage", Divider(47000.0f, 100000.0f)},
        {4, "PCH 1.0V", Gain(1.0f)}, {5, "VCCIO", Gain(1.0f)}, {6, "+12V", Divider(200000.0f, 24300.0f)},
        {3, "VSA", Gain(1.0f)}, {0, "VCC3", Divider(150.0f, 150.0f)}, {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU Fan"}, {1, "SYS Fan"}, {2, "CHA Fan"}},
       {}},
      {kFintek, Boards({14, 15, 16}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{1, "CPU Vcore", Divider(10000.0f, 7500.0f)}, {2, "DIMM Voltage", Divider(47000.0f, 100000.0f)},
        {4, "PCH 1.0V", Gain(1.0f)}, {5, "PCH 1.8V", Divider(47000.0f, 100000.0f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {3, "VCC", Divider(200000.0f, 47000.0f)},
        {0, "VCC3", Divider(150.0f, 150.0f)}, {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU Fan"}, {1, "CPU2 Fan"}, {2, "CHA Fan"}},
       {{5, "Vcore Target Voltage"}, {6, "Vcore Offset Voltage"}}},
      {kFintek, Boards({17}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{1, "CPU Vcore", Divider(47000.0f, 100000.0f)}, {2, "DIMM Voltage", Divider(47000.0f, 100000.0f)},
        {4, "PCH 1.0V", Gain(1.0f)}, {5, "PCH 1.8V", Divider(47000.0f, 100000.0f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {3, "VCC", Divider(200000.0f, 47000.0f)},
        {0, "VCC3", Divider(150.0f, 150.0f)}, {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU Fan"}, {1, "PWR Fan"}, {2, "CHA Fan"}},
       {{5, "Vcore Target Voltage"}, {6, "Vcore Offset Voltage"}}},
      {kFintek, Boards({18, 19, 20, 21, 22}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{1, "CPU VIN", Divider(10000.0f, 7500.0f)}, {2, "DIMM Voltage (CH0/1)", Divider(47000.0f, 100000.0f)},
        {5, "DIMM Voltage (CH2/3)", Divider(47000.0f, 100000.0f)}, {4, "PCH 1.05V", Gain(1.0f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {3, "VCC", Divider(200000.0f, 47000.0f)},
        {0, "VCC3", Divider(150.0f, 150.0f)}, {7, "3VSB", Divider(150.0f, 150.0f)}},
       {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}},
       {{0, "CPU Fan"}, {1, "CPU Fan2"}, {2, "SYS Fan1"}},
       {}},
      {kFintek, Boards({23, 24, 27}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{0, "VCC3V", Divider(150.0f, 150.0f)}, {1, "CPU VIN", Divider(10000.0f, 7500.0f)},
        {2, "DIMM Voltage", Divider(47000.0f, 100000.0f)}, {3, "VCC", Divider(200000.0f, 47000.0f)},
        {4, "PCH 1.05V", Gain(1.0f)}, {5, "PCH 1.5V", Divider(47000.0f, 100000.0f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {7, "VSB3V", Divider(150.0f, 150.0f)},
        {8, "VBat", Divider(150.0f, 150.0f)}},
       {{0, "CPU"}, {1, "CPU VREG"}, {2, "System"}},
       {{0, "CPU Fan"}, {1, "PWR Fan"}, {2, "CHA Fan"}},
       {}},
      {kFintek, Boards({25, 26, 29}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{0, "VCC3V", Divider(150.0f, 150.0f)}, {1, "CPU VIN", Divider(10000.0f, 7500.0f)},
        {2, "DIMM Voltage", Divider(47000.0f, 100000.0f)}, {3, "VCC", Divider(200000.0f, 47000.0f)},
        {4, "PCH 1.05V", Gain(1.0f)}, {5, "PCH 1.5V", Divider(47000.0f, 100000.0f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {7, "VSB3V", Divider(150.0f, 150.0f)},
        {8, "VBat", Divider(150.0f, 150.0f)}},
       {{0, "CPU"}, {1, "CPU VREG"}, {2, "System"}},
       {{0, "CPU Fan"}, {1, "CPU Fan2"}, {2, "CHA Fan"}},
       {{4, "PLX 0.9V"}}},
      {kFintek, Boards({28}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{0, "VCC3V", Divider(150.0f, 150.0f)}, {1, "CPU VIN", Divider(10000.0f, 7500.0f, 1.008783f)},
        {2, "DIMM Voltage", Divider(47000.0f, 100000.0f)}, {3, "VCC", Divider(200000.0f, 47000.0f)},
        {4, "PCH 1.05V", Gain(1.01773f)}, {5, "PCH 1.5V", Divider(47000.0f, 100000.0f, 1.008816f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {7, "VSB3V", Divider(150.0f, 150.0f)},
        {8, "VBat", Divider(150.0f, 150.0f)}},
       {{0, "CPU"}, {1, "CPU VREG"}, {2, "System"}},
       {{0, "CPU Fan"}, {1, "CPU Fan2"}, {2, "CHA Fan"}},
       {}},
      {kFintek, Boards({30, 31}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{0, "VCC3V", Divider(150.0f, 150.0f)}, {1, "CPU Vcore", Divider(47000.0f, 100000.0f, 1.03455f)},
        {2, "DIMM 1-4", Divider(47000.0f, 100000.0f, 1.03488f)}, {3, "VCCIO", Divider(24000.0f, 100000.0f, 1.03975f)},
        {4, "PCH 1.1V", Divider(24000.0f, 100000.0f, 1.02203f)}, {5, "VCC5", Divider(200000.0f, 47000.0f, 1.02203f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {7, "VSB3V", Divider(150.0f, 150.0f)}},
       {{0, "CPU"}, {1, "CPU VREG"}, {2, "System"}},
       {{0, "CPU FAN1"}},
       {{7, "PCH 1.5V"}}},
      {kFintek, Boards({32}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{0, "VCC3V", Divider(150.0f, 150.0f)}, {1, "CPU Vcore", Divider(47000.0f, 100000.0f, 1.0051f)},
        {2, "DIMM 1-2", Divider(47000.0f, 100000.0f, 1.007422f)}, {3, "VCCIO", Divider(24000.0f, 100000.0f, 1.005758f)},
        {4, "PCH 1.1V", Divider(24000.0f, 100000.0f, 1.021277f)}, {5, "VCC5", Divider(200000.0f, 47000.0f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {7, "VSB3V", Divider(150.0f, 150.0f)},
        {8, "VBat", Divider(150.0f, 150.0f)}},
       {{0, "CPU"}, {1, "CPU VREG"}, {2, "System"}},
       {{0, "CPU FAN1"}},
       {{7, "PCH 1.5V"}}},
      {kFintek, Boards({33}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{0, "VCC3V", Divider(150.0f, 150.0f)}, {1, "CPU Vcore", Divider(47000.0f, 100000.0f, 1.0051f)},
        {2, "DIMM 1-2", Divider(47000.0f, 100000.0f, 1.007363f)}, {3, "VCCIO", Divider(24000.0f, 100000.0f, 1.015355f)},
        {4, "PCH 1.1V", Divider(24000.0f, 100000.0f, 1.021277f)}, {5, "VCC5", Divider(200000.0f, 47000.0f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {7, "VSB3V", Divider(150.0f, 150.0f)},
        {8, "VBat", Divider(150.0f, 150.0f)}},
       {{0, "CPU"}, {1, "CPU VREG"}, {2, "System"}},
       {{0, "CPU FAN1"}},
       {{7, "PCH 1.5V"}}},
      {kFintek, Boards({34}), kMakers0or1, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{0, "VCC3V", Divider(150.0f, 150.0f)}, {1, "CPU Vcore", Divider(47000.0f, 100000.0f)},
        {2, "DIMM 1-2", Divider(47000.0f, 100000.0f)}, {3, "VCCIO", Divider(24000.0f, 100000.0f)},
        {4, "PCH 1.1V", Divider(24000.0f, 100000.0f)}, {5, "VCC5", Divider(200000.0f, 47000.0f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {7, "VSB3V", Divider(150.0f, 150.0f)},
        {8, "VBat", Divider(150.0f, 150.0f)}},
       {{0, "CPU"}, {1, "CPU VREG"}, {2, "System"}},
       {{0, "CPU FAN1"}, {1, "PWR FAN1"}},
       {{7, "PCH 1.5V"}}},
      {kFintek, Boards({35}), kIntelOnly, kAnyCpu, kAnyGraphics, kAnyAddress,
       {{0, "VCC3V", Divider(150.0f, 150.0f)}, {1, "CPU VIN", Divider(10000.0f, 7500.0f)},
        {2, "DIMM Voltage", Divider(47000.0f, 100000.0f)}, {3, "VCC", Divider(200000.0f, 47000.0f)},
        {4, "PCH 1.05V", Gain(1.0f)}, {5, "PCH 1.5V", Divider(47000.0f, 100000.0f)},
        {6, "+12V", Divider(200000.0f, 24300.0f)}, {7, "VSB3V", Divider(150.0f, 150.0f)},
        {8, "VBat", Divider(150.0f, 150.0f)}},
       {{0, "CPU"}, {1, "CPU VREG"}, {2, "System"}},
       {{0, "CPU Fan"}, {1, "CPU Fan2"}, {2, "CHA Fan"}},
       {}},

      // NCT7802Y, by address.
      {kNct7802y, Boards({1}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt5Aor5E,
       {{3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{2, "SYS Fan"}, {0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({3}), kMakers0or1, kAnyCpu, kPresent, kAt5Aor5E,
       {{2, "VGT", Gain(1.0f)}, {3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{2, "SYS Fan"}, {0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({3}), kMakers0or1, kAnyCpu, kAbsent, kAt5Aor5E,
       {{3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{2, "SYS Fan"}, {0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({4, 5}), kMakers0or1, kAnyCpu, kPresent, kAt5Aor5E,
       {{2, "VGT", Gain(1.0f)}, {3, "VSA", Gain(1.0f)}, {4, "VCCST", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{2, "SYS Fan"}, {0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({4, 5}), kMakers0or1, kAnyCpu, kAbsent, kAt5Aor5E,
       {{3, "VSA", Gain(1.0f)}, {4, "VCCST", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{2, "SYS Fan"}, {0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({7}), kMakers0or1, kModel5Eor9E, kAnyGraphics, kAt58or5C,
       {{4, "VCCST", Gain(1.0f)}, {3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "CHA Fan"}, {1, "SYS2 Fan"}},
       {}},
      {kNct7802y, Boards({7}), kMakers0or1, kOtherModel, kAnyGraphics, kAt58or5C,
       {{3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "CHA Fan"}, {1, "SYS2 Fan"}},
       {}},
      {kNct7802y, Boards({7}), kMakers0or1, kModel5Eor9E, kAnyGraphics, kAt5Aor5E,
       {{4, "VCCPLL", Gain(1.0f)}, {1, "VCCPLL_OC", Gain(1.0f)}},
       {},
       {{1, "SYS1 Fan"}, {0, "IO Fan"}},
       {}},
      {kNct7802y, Boards({7}), kMakers0or1, kOtherModel, kAnyGraphics, kAt5Aor5E,
       {},
       {},
       {{1, "SYS1 Fan"}, {0, "IO Fan"}},
       {}},
      {kNct7802y, Boards({8}), kMakers0or1, kModel5Eor9E, kAnyGraphics, kAt58or5C,
       {{4, "VCCST", Gain(1.0f)}, {3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({8}), kMakers0or1, kOtherModel, kAnyGraphics, kAt58or5C,
       {{3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({8}), kMakers0or1, kModel5Eor9E, kAnyGraphics, kAt5Aor5E,
       {{4, "VCCPLL", Gain(1.0f)}, {1, "VCCPLL_OC", Gain(1.0f)}},
       {},
       {{1, "SYS1 Fan"}, {0, "SYS2 Fan"}},
       {}},
      {kNct7802y, Boards({8}), kMakers0or1, kOtherModel, kAnyGraphics, kAt5Aor5E,
       {},
       {},
       {{1, "SYS1 Fan"}, {0, "SYS2 Fan"}},
       {}},
      {kNct7802y, Boards({9}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt58or5C,
       {{3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "CHA Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({9}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt5Aor5E,
       {},
       {},
       {{1, "SYS Fan"}},
       {}},
      {kNct7802y, Boards({10}), kMakers0or1, kModel5Eor9E, kAnyGraphics, kAt58or5C,
       {{4, "VCCST", Gain(1.0f)}, {3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({10}), kMakers0or1, kOtherModel, kAnyGraphics, kAt58or5C,
       {{3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({10}), kMakers0or1, kModel5Eor9E, kAnyGraphics, kAt5Aor5E,
       {{4, "VCCPLL", Gain(1.0f)}, {1, "VCCPLL_OC", Gain(1.0f)}},
       {},
       {{1, "SYS Fan"}},
       {}},
      {kNct7802y, Boards({10}), kMakers0or1, kOtherModel, kAnyGraphics, kAt5Aor5E,
       {},
       {},
       {{1, "SYS Fan"}},
       {}},
      {kNct7802y, Boards({11}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt5Aor5E,
       {{4, "VCCPLL", Gain(1.0f)}, {1, "VCCPLL_OC", Gain(1.0f)}},
       {},
       {{0, "SYS1 Fan"}, {1, "SYS2 Fan"}},
       {}},
      {kNct7802y, Boards({11}), kMakers0or1, kAnyCpu, kPresent, kAt58or5C,
       {{4, "VCCST", Gain(1.0f)}, {3, "VSA", Gain(1.0f)}, {2, "VGT", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({11}), kMakers0or1, kAnyCpu, kAbsent, kAt58or5C,
       {{4, "VCCST", Gain(1.0f)}, {3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({12}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt5Aor5E,
       {{4, "VCCPLL", Gain(1.0f)}, {1, "VCCPLL_OC", Gain(1.0f)}},
       {},
       {{1, "SYS1 Fan"}, {0, "SYS2 Fan"}},
       {}},
      {kNct7802y, Boards({12}), kMakers0or1, kAnyCpu, kPresent, kAt58or5C,
       {{4, "VCCST", Gain(1.0f)}, {3, "VSA", Gain(1.0f)}, {2, "VGT", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({12}), kMakers0or1, kAnyCpu, kAbsent, kAt58or5C,
       {{4, "VCCST", Gain(1.0f)}, {3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({14, 16}), kMakers0or1, kAnyCpu, kPresent, kAt58or5C,
       {{3, "VSA", Gain(1.0f)}, {2, "VGT", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({14, 16}), kMakers0or1, kAnyCpu, kAbsent, kAt58or5C,
       {{3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({14, 16}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt5Aor5E,
       {},
       {},
       {{0, "SYS1 Fan"}, {1, "SYS2 Fan"}},
       {}},
      {kNct7802y, Boards({15}), kMakers0or1, kAnyCpu, kPresent, kAt58or5C,
       {{3, "VSA", Gain(1.0f)}, {2, "VGT", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({15}), kMakers0or1, kAnyCpu, kAbsent, kAt58or5C,
       {{3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({15}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt5Aor5E,
       {},
       {},
       {{1, "SYS Fan"}},
       {}},
      {kNct7802y, Boards({17}), kMakers0or1, kAnyCpu, kPresent, kAt58or5C,
       {{3, "VSA", Gain(1.0f)}, {2, "VGT", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {},
       {}},
      {kNct7802y, Boards({17}), kMakers0or1, kAnyCpu, kAbsent, kAt58or5C,
       {{3, "VSA", Gain(1.0f)}, {1, "VCCIO", Gain(1.0f)}},
       {},
       {},
       {}},
      {kNct7802y, Boards({18, 19, 20}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt58or5C,
       {{1, "VCCIO", Gain(1.0f)}, {4, "PCH 1.5V", Divider(10000.0f, 10000.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({18, 19, 20}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt5Aor5E,
       {{4, "DIMM VPP (CH0/1)", Divider(10000.0f, 10000.0f)}, {1, "DIMM VPP (CH2/3)", Divider(10000.0f, 10000.0f)}},
       {},
       {{0, "CHA Fan"}, {1, "SYS Fan2"}},
       {}},
      {kNct7802y, Boards({21, 22}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt5Aor5E,
       {{4, "DIMM VPP (CH0/1)", Divider(10000.0f, 10000.0f)}, {1, "DIMM VPP (CH2/3)", Divider(10000.0f, 10000.0f)},
        {3, "VCCIO", Gain(1.0f)}, {2, "PCH 1.5V", Divider(10000.0f, 10000.0f)}},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({25, 26, 28, 29}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt58or5C,
       {},
       {},
       {{0, "PWR Fan"}, {1, "AUX Fan"}},
       {}},
      {kNct7802y, Boards({30, 31}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt5Aor5E,
       {{4, "VSA", Gain(1.04f)}, {1, "CPU VPLL", Gain(1.01053f)}},
       {},
       {{0, "SYS3 FAN"}, {1, "AUX FAN1"}, {2, "SYS1 FAN"}},
       {}},
      {kNct7802y, Boards({32}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt5Aor5E,
       {{4, "VSA", Gain(1.003185f)}, {1, "CPU VPLL", Gain(1.0f)}},
       {},
       {{0, "SYS2 FAN1"}, {1, "AUX FAN1"}, {2, "SYS1 FAN1"}},
       {}},
      {kNct7802y, Boards({33}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt5Aor5E,
       {{4, "VSA", Gain(1.003215f)}, {1, "CPU VPLL", Gain(1.0f)}},
       {},
       {{0, "SYS2 FAN1"}, {1, "AUX FAN1"}, {2, "SYS1 FAN1"}},
       {}},
      {kNct7802y, Boards({34}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt5Aor5E,
       {{4, "VSA", Gain(1.0f)}, {1, "CPU VPLL", Gain(1.0f)}},
       {},
       {{0, "SYS2 FAN1"}, {1, "AUX FAN1"}, {2, "SYS1 FAN1"}},
       {}},

      // NCT7802Y at 0x50: detection never probes this address, so these
      // lists are never selected. They are kept because the control tables'
      // channel names "DIMM 5-8" and "DIMM 3-4" refer to them.
      {kNct7802y, Boards({25, 26, 28, 29}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt50,
       {},
       {},
       {{0, "SYS Fan1"}, {1, "SYS Fan2"}},
       {}},
      {kNct7802y, Boards({30, 31}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt50,
       {{4, "DIMM 5-8", Gain(1.015f)}},
       {},
       {{1, "SYS2 FAN"}, {2, "CHA FAN"}},
       {}},
      {kNct7802y, Boards({32, 33}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt50,
       {{4, "DIMM 3-4", Gain(1.0f)}},
       {},
       {{0, "CHA FAN1"}, {1, "SYS FAN1"}, {2, "PWR FAN1"}},
       {}},
      {kNct7802y, Boards({34}), kMakers0or1, kAnyCpu, kAnyGraphics, kAt50,
       {{4, "DIMM 3-4", Gain(1.0f)}},
       {},
       {{0, "CHA FAN1"}, {1, "SYS FAN1"}},
       {}},
  };
  // Returns a reference to the static vector. FindSensorList hands out pointers to its elements,
  // and those pointers stay valid for the rest of the process because the table is never changed.
  return tables;
}

// A processor model counts as named only when it is exactly 0x5E or 0x9E. For example, 0x9E passes
// kModel5Eor9E and fails kOtherModel, while 0x3C does the reverse. kAnyCpu passes every model, 0
// included, so records that do not care about the processor should use it.
bool CpuMatches(CpuCondition condition, uint32_t cpu_model) {
  const bool named = cpu_model == 0x5E || cpu_model == 0x9E;
  switch (condition) {
    case kAnyCpu: return true;
    case kModel5Eor9E: return named;
    case kOtherModel: return !named;
  }
  // Reached only for a condition value outside the three enumerators, which then never matches.
  return false;
}

// kAnyAddress passes any address, 0 included, and the non-bus chips' records use it. Every
// NCT7802Y record instead names an address pair or 0x50, so an NCT7802Y at any other address
// matches no record and gets an empty layout. For example, 0x5E passes only kAt5Aor5E, and 0x5C
// passes only kAt58or5C.
bool AddressMatches(AddressCondition condition, uint8_t address) {
  switch (condition) {
    case kAnyAddress: return true;
    case kAt58or5C: return address == 0x58 || address == 0x5C;
    case kAt5Aor5E: return address == 0x5A || address == 0x5E;
    case kAt50: return address == 0x50;
  }
  // As in CpuMatches, an unknown condition value matches nothing.
  return false;
}

// Expands a compact conversion into a descriptor. kGain passes p0 as the factor. kDivider passes
// p0, p1 and p2 as a, b and the further factor. kExplicit passes p0, p1 and p2 as Ri, Rf and Vf,
// so only these rows start hidden. Worked example for Divider(200000, 47000) with a factor of 1:
// the sum is 247000, Ri = 247000 - 47000 = 200000 and Rf = 47000. The reading is therefore
// multiplied by 247000 / 47000 ≈ 5.255, so a raw 2.28 V reads about 11.98 V. Divider(150, 150)
// doubles the reading. Gain(1.04) gives Ri = 0.04 and Rf = 1, so the reading is multiplied by
// 1.04.
VoltageDescriptor MakeVoltage(const VoltageRow& row) {
  const Conversion& c = row.conversion;
  switch (c.form) {
    case ConversionForm::kGain: return VoltageDescriptor::Gain(row.name, row.index, c.p0);
    case ConversionForm::kDivider: return VoltageDescriptor::Divider(row.name, row.index, c.p0, c.p1, c.p2);
    case ConversionForm::kExplicit: return VoltageDescriptor::Explicit(row.name, row.index, c.p0, c.p1, c.p2);
  }
  // Fallback for a form outside the enumerators: the raw reading passes through unchanged, since a
  // gain of 1 gives Ri = 0.
  return VoltageDescriptor::Gain(row.name, row.index, 1.0f);
}

}  // namespace

// Reduces a detected chip id to the family the table is keyed on. Two different ids both map to
// kFintek and share that family's records. Any id not listed gives kNone, which FindSensorList
// rejects before it scans anything.
ChipFamily FamilyOf(uint16_t chip) {
  using namespace Tamber_Hardware_LPC;
  switch (chip) {
    case kChipEmbeddedController: return kEmbeddedController;
    case kChipBoardMonitor: return kBoardMonitor;
    case kChipLpc1224: return kLpc1224;
    case kChipFintekRevision1:
    case kChipF71889AD: return kFintek;
    case kChipNct7802y: return kNct7802y;
    default: return kNone;
  }
}

// Three counts per family. Every voltage, temperature and fan input index that the table uses for
// a family lies below the first, second and third count respectively. For example, the embedded
// controller's highest voltage input is 19 (< 22), its temperature inputs go up to 2 (< 3) and its
// fan inputs up to 7 (< 8), while the NCT7802Y has no temperature rows and a count of 0. A row
// added with a higher index needs the matching count raised. kNone and any unlisted value give all
// zeros.
ChipArrays ArraysOf(ChipFamily family) {
  switch (family) {
    case kEmbeddedController: return {22, 3, 8};
    case kBoardMonitor: return {3, 0, 0};
    case kLpc1224: return {8, 0, 0};
    case kFintek: return {9, 3, 3};
    case kNct7802y: return {5, 0, 3};
    case kNone: break;
  }
  return {0, 0, 0};
}

// Public access to the same static table that BuildTables fills, for callers that walk all
// records.
const std::vector<SensorList>& SensorTables() { return BuildTables(); }

// Returns a pointer into the static table, or nullptr when the chip has no family, the board or
// manufacturer code is out of range, or no record passes. The cheap mask and enum tests run first.
// The graphics probe is called at most once per query, and only after a candidate record that
// conditions on graphics has passed every other test, so queries that never reach such a record
// never touch the hardware. Worked example: an NCT7802Y on board 3 at 0x5A, with manufacturer 0.
// The kPresent record comes first, so a probe that returns true gives VGT, VSA and VCCIO, and a
// false probe skips it and selects the kAbsent record with VSA and VCCIO.
const SensorList* FindSensorList(const SensorQuery& query, const GraphicsProbe& graphics_present) {
  const ChipFamily family = FamilyOf(query.chip);
  // The board must be below kBoardModelCount, and a negative board is rejected before it can be
  // used as a shift count.
  if (family == kNone || query.board < 0 || query.board >= Tamber_Hardware::kBoardModelCount) return nullptr;
  // Manufacturer masks are 8 bits wide, so codes above 7 could never match and are refused here
  // rather than shifted past the mask.
  if (query.manufacturer < 0 || query.manufacturer > 7) return nullptr;
  const uint64_t board_bit = uint64_t{1} << query.board;
  const uint8_t maker_bit = static_cast<uint8_t>(1u << query.manufacturer);
  // Tri-state cache: -1 means not probed yet, 0 means absent and 1 means present.
  int graphics = -1;  // not read yet
  for (const SensorList& list : SensorTables()) {
    if (list.family != family || (list.boards & board_bit) == 0 || (list.manufacturers & maker_bit) == 0) continue;
    if (!CpuMatches(list.cpu, query.cpu_model) || !AddressMatches(list.address, query.address)) continue;
    if (list.graphics != kAnyGraphics) {
      // An empty probe counts as no integrated graphics. Its answer is kept for the remaining
      // records of this scan.
      if (graphics < 0) graphics = graphics_present && graphics_present() ? 1 : 0;
      // A kPresent record needs graphics == 1, and a kAbsent record needs graphics == 0.
      if ((list.graphics == kPresent) != (graphics == 1)) continue;
    }
    return &list;
  }
  return nullptr;
}

// Copies each row in table order. Names are copied from the table. A control-sensor row's index
// becomes the channel number of its ChannelDescriptor, so the channel and the control sensor share
// one name and number.
SensorLayout MakeLayout(const SensorList& list) {
  SensorLayout layout;
  for (const VoltageRow& row : list.voltages) layout.voltages.push_back(MakeVoltage(row));
  for (const NamedRow& row : list.temperatures) layout.temperatures.push_back({row.name, row.index});
  for (const NamedRow& row : list.fans) layout.fans.push_back({row.name, row.index});
  for (const NamedRow& row : list.control_sensors) layout.control_sensors.push_back({row.name, row.index});
  return layout;
}

// When no record matches, the layout is empty in all four vectors, the same as a supported chip
// for which the board defines no sensors.
SensorLayout SelectSensorLayout(const SensorQuery& query, const GraphicsProbe& graphics_present) {
  const SensorList* list = FindSensorList(query, graphics_present);
  return list ? MakeLayout(*list) : SensorLayout{};
}

// Reads the 16-bit vendor word at configuration offset 0x00 of the PCI function addressed by 2u <<
// 3, which in the usual device << 3 | function layout is device 2, function 0. The result is true
// only when the read succeeds and the word equals 0x8086. A failed read, or any other vendor word,
// gives false, and a kAbsent record is then chosen.
bool IntegratedGraphicsPresent() {
  uint16_t vendor = 0;
  return Ring0::ReadPciConfigWord(2u << 3, 0x00, &vendor) && vendor == 0x8086;
}

}  // namespace Tamber_Hardware_Mainboard
