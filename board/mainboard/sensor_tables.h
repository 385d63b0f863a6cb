#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/mainboard/sensor_descriptors.h"
#include "hardware/types.h"

namespace Tamber_Hardware_Mainboard {

// The per-board sensor tables: for each detected chip, which of its raw
// inputs become sensors on a board, their names and how each voltage
// reading is scaled, and which control sensors the board has. The rows live
// in sensor_tables.cpp, one list per board (or group of boards) and
// condition, in the order the sensors are made.

// How a voltage reading is scaled.
enum class ConversionForm : uint8_t {
  kGain,      // the reading times g
  kDivider,   // a divider of a over b, then a factor c
  kExplicit,  // Ri, Rf and Vf as given; hidden by default
};

struct Conversion {
  ConversionForm form;
  float p0;  // g, a or Ri
  float p1;  // -, b or Rf
  float p2;  // -, c or Vf
};

constexpr Conversion Gain(float g) { return {ConversionForm::kGain, g, 0.0f, 0.0f}; }
constexpr Conversion Divider(float a, float b, float c = 1.0f) { return {ConversionForm::kDivider, a, b, c}; }
constexpr Conversion Explicit(float ri, float rf, float vf) { return {ConversionForm::kExplicit, ri, rf, vf}; }

struct VoltageRow {
  uint32_t index;
  const char* name;
  Conversion conversion;
};

// A temperature, a fan or a control sensor: input index (the channel number
// for a control sensor) and name.
struct NamedRow {
  uint32_t index;
  const char* name;
};

// The chips the tables know, by the arrays they fill.
enum class ChipFamily : uint8_t {
  kNone,
  kEmbeddedController,  // chip 2
  kBoardMonitor,        // chip 1
  kLpc1224,             // chip 0x1002
  kFintek,              // chips 0x1001 and 0x1005
  kNct7802y,            // chip 0x1003
};

ChipFamily FamilyOf(uint16_t chip);

// Sizes of the raw arrays each family of chip fills.
struct ChipArrays {
  uint32_t voltages;
  uint32_t temperatures;
  uint32_t fans;
};
ChipArrays ArraysOf(ChipFamily family);

// The processor's display model the tables ask about.
enum class CpuCondition : uint8_t { kAnyCpu, kModel5Eor9E, kOtherModel };
// Whether bus 0 device 2 function 0 answers with Intel's vendor id.
enum class GraphicsCondition : uint8_t { kAnyGraphics, kPresent, kAbsent };
// The NCT7802Y's SMBus address (8-bit form).
enum class AddressCondition : uint8_t { kAnyAddress, kAt58or5C, kAt5Aor5E, kAt50 };

struct SensorList {
  ChipFamily family;
  uint64_t boards;        // bit n: board model n
  uint8_t manufacturers;  // bit n: manufacturer code n
  CpuCondition cpu;
  GraphicsCondition graphics;
  AddressCondition address;
  std::vector<VoltageRow> voltages;
  std::vector<NamedRow> temperatures;
  std::vector<NamedRow> fans;
  std::vector<NamedRow> control_sensors;
};

// Every list, in table order.
const std::vector<SensorList>& SensorTables();

// What selects a list, besides the integrated-graphics state.
struct SensorQuery {
  Tamber_Hardware::BoardModel board = Tamber_Hardware::kBoardNotRecognised;
  uint16_t chip = 0;
  Tamber_Hardware::Manufacturer manufacturer = Tamber_Hardware::kManufacturerOther;
  uint32_t cpu_model = 0;  // the processor's display model
  uint8_t address = 0;     // the chip's SMBus address (NCT7802Y)
};

// Asked only when a list that otherwise matches depends on it.
using GraphicsProbe = std::function<bool()>;

// The list for the chip on the board, or null when there is none. Pure but
// for the probe, which is called at most once.
const SensorList* FindSensorList(const SensorQuery& query, const GraphicsProbe& graphics_present);

// The descriptors a list gives: each conversion built in its form.
SensorLayout MakeLayout(const SensorList& list);

// The descriptors for the chip on the board; empty when no list matches.
SensorLayout SelectSensorLayout(const SensorQuery& query, const GraphicsProbe& graphics_present);

// The integrated-graphics state as the board shows it: the vendor id of bus
// 0 device 2 function 0 read through the driver is 0x8086.
bool IntegratedGraphicsPresent();

}  // namespace Tamber_Hardware_Mainboard
