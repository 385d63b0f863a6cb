// The per-board sensor tables: invariants over every list, the lists chosen
// for the conditions, and layouts written out by hand for a few boards.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/lpc/chip_ids.h"
#include "board/mainboard/sensor_tables.h"

namespace Tamber_Hardware_Mainboard {
namespace {

using namespace Tamber_Hardware_LPC;
using Tamber_Hardware::Manufacturer;

// Tests the per-board sensor tables in three layers. Structural checks keep each list's row
// indices within its chip family's array sizes and forbid repeated indices or names within one
// kind of row. Exhaustive sweeps cover every combination of the inputs below, as FindSensorList
// and an independent copy of its matching rules see them, and check that each list is reachable
// and that no two lists overlap. Table-driven cases then pin the graphics probe's call count and
// the maker and chip gating. Finally, SelectSensorLayout results are compared row by row with
// hand-written layouts and their Ri/Rf/Vf conversion values.
const uint16_t kChips[] = {kChipBoardMonitor, kChipEmbeddedController, kChipFintekRevision1, kChipLpc1224,
                           kChipNct7802y,     kChipF71889AD,           kChipF71858};
const Manufacturer kMakers[] = {Tamber_Hardware::kManufacturerVos, Tamber_Hardware::kManufacturerOrlo,
                                Tamber_Hardware::kManufacturerIntel, Tamber_Hardware::kManufacturerOther};
// Both models the CPU conditions name (0x5E, 0x9E) and two that neither names are included, so the
// sweeps reach both kModel5Eor9E and kOtherModel lists.
const uint32_t kCpuModels[] = {0x55, 0x5E, 0x9E, 0x3C};
// The addresses detection probes; a list needs one of them to be reached.
const uint8_t kProbedAddresses[] = {0x58, 0x5C, 0x5A, 0x5E};

// The probe ignores the query and always reports the fixed answer; `present` is captured by value,
// so the callable stays valid after Graphics returns.
GraphicsProbe Graphics(bool present) {
  return [present] { return present; };
}

// The row name is streamed into each failure, so an index at or past the family's voltage,
// temperature or fan count names the row that overflows.
TEST(SensorTablesTest, EveryIndexFitsItsChipsArrays) {
  for (const SensorList& list : SensorTables()) {
    const ChipArrays arrays = ArraysOf(list.family);
    for (const VoltageRow& row : list.voltages) EXPECT_LT(row.index, arrays.voltages) << row.name;
    for (const NamedRow& row : list.temperatures) EXPECT_LT(row.index, arrays.temperatures) << row.name;
    for (const NamedRow& row : list.fans) EXPECT_LT(row.index, arrays.fans) << row.name;
  }
}

TEST(SensorTablesTest, NoIndexAndNoNameRepeatsWithinOneKindOfOneList) {
  // The generic lambda takes any row type with `index` and `name`. set::insert returns false in
  // `.second` for a duplicate, so repeated indices and repeated names are caught separately. Two
  // rows sharing an index but not a name still fail.
  auto check = [](const auto& rows, int list_number) {
    std::set<uint32_t> indices;
    std::set<std::string> names;
    for (const auto& row : rows) {
      EXPECT_TRUE(indices.insert(row.index).second) << "list " << list_number << " index " << row.index;
      EXPECT_TRUE(names.insert(row.name).second) << "list " << list_number << " name " << row.name;
    }
  };
  // Lists are numbered by their position in SensorTables, the same position the reachability test
  // prints.
  int number = 0;
  for (const SensorList& list : SensorTables()) {
    check(list.voltages, number);
    check(list.temperatures, number);
    check(list.fans, number);
    check(list.control_sensors, number);
    ++number;
  }
}

// Runs every board from 0 through kBoardNotRecognised inclusive against 7 chips, 4 makers, 4
// models, 4 addresses and 2 graphics states, which is 896 queries per board. Each list pointer
// returned is recorded by identity.
TEST(SensorTablesTest, EveryListIsReachedButTheOnesAtAnAddressDetectionNeverProbes) {
  std::set<const SensorList*> reached;
  for (int board = 0; board <= Tamber_Hardware::kBoardNotRecognised; ++board)
    for (uint16_t chip : kChips)
      for (Manufacturer maker : kMakers)
        for (uint32_t cpu : kCpuModels)
          for (uint8_t address : kProbedAddresses)
            for (bool graphics : {false, true}) {
              // Aggregate order is board, chip, maker, CPU model, address.
              SensorQuery query{board, chip, maker, cpu, address};
              if (const SensorList* list = FindSensorList(query, Graphics(graphics))) reached.insert(list);
            }
  for (const SensorList& list : SensorTables()) {
    // The NCT7802Y lists at 0x50 are kept for the names the control tables
    // use, though detection never finds a chip there.
    const bool exempt = list.family == ChipFamily::kNct7802y && list.address == AddressCondition::kAt50;
    // Comparing the reached flag with !exempt fails in both directions: an ordinary list that is
    // never reached fails, and so does an exempt list that starts being reached. The pointer
    // difference prints the list's table position.
    EXPECT_EQ(reached.count(&list) == 1, !exempt) << "list " << (&list - SensorTables().data());
  }
}

// The matching rules are written out again here and applied to every list, without calling
// FindSensorList. The address set adds 0x50, so the exempt lists are also checked for overlap.
TEST(SensorTablesTest, AtMostOneListMatchesAnyQuery) {
  // A list that shadows another would make the second unreachable for some
  // queries without the reachability test noticing.
  for (int board = 0; board <= Tamber_Hardware::kBoardNotRecognised; ++board)
    for (uint16_t chip : kChips)
      for (Manufacturer maker : kMakers)
        for (uint32_t cpu : kCpuModels)
          for (uint8_t address : {uint8_t{0x50}, uint8_t{0x58}, uint8_t{0x5C}, uint8_t{0x5A}, uint8_t{0x5E}})
            for (bool graphics : {false, true}) {
              int matches = 0;
              for (const SensorList& list : SensorTables()) {
                // Board and maker conditions are bit masks: `list.boards >> board & 1` parses as
                // `(boards >> board) & 1`. Board 3 therefore matches when bit 3 of the mask is
                // set.
                if (list.family != FamilyOf(chip) || !(list.boards >> board & 1) || !(list.manufacturers >> maker & 1))
                  continue;
                // A CpuCondition other than the two tested here leaves the model unchecked, and
                // likewise for the graphics and address conditions below.
                const bool named = cpu == 0x5E || cpu == 0x9E;
                if (list.cpu == CpuCondition::kModel5Eor9E && !named) continue;
                if (list.cpu == CpuCondition::kOtherModel && named) continue;
                if (list.graphics == GraphicsCondition::kPresent && !graphics) continue;
                if (list.graphics == GraphicsCondition::kAbsent && graphics) continue;
                // 0x58 and 0x5C count as the near pair, 0x5A and 0x5E as the far pair.
                const bool near = address == 0x58 || address == 0x5C, far = address == 0x5A || address == 0x5E;
                if (list.address == AddressCondition::kAt58or5C && !near) continue;
                if (list.address == AddressCondition::kAt5Aor5E && !far) continue;
                if (list.address == AddressCondition::kAt50 && address != 0x50) continue;
                ++matches;
              }
              // The message names board, chip and maker only, so a failure has to be narrowed down
              // over model, address and graphics by hand.
              EXPECT_LE(matches, 1) << "board " << board << " chip " << chip << " maker " << maker;
            }
}

// The probe returns false and counts its calls. The count must be exactly 1 where some candidate
// list has a graphics condition and 0 elsewhere, so the probe is read lazily and at most once per
// lookup.
TEST(SensorTablesTest, IntegratedGraphicsIsAskedOnlyWhereAListDependsOnIt) {
  struct Case {
    int board;
    uint16_t chip;
    uint8_t address;
    bool asked;
  };
  // Maker and model stay fixed, so only the board, chip and address decide whether a
  // graphics-dependent candidate exists. For example, board 3's NCT7802Y at 0x5E asks, but the
  // same chip at 0x5C does not.
  const Case cases[] = {
      {3, kChipNct7802y, 0x5E, true},          {3, kChipNct7802y, 0x5C, false},
      {11, kChipNct7802y, 0x58, true},         {11, kChipNct7802y, 0x5A, false},
      {17, kChipNct7802y, 0x5C, true},         {3, kChipF71889AD, 0, false},
      {7, kChipNct7802y, 0x58, false},         {0, kChipEmbeddedController, 0, false},
  };
  for (const Case& c : cases) {
    int asked = 0;
    SensorQuery query{c.board, c.chip, Tamber_Hardware::kManufacturerOrlo, 0x9E, c.address};
    // Absent: the list for present graphics is passed over and the one for
    // absent graphics is tried, without a second read.
    FindSensorList(query, [&asked] {
      ++asked;
      return false;
    });
    EXPECT_EQ(asked, c.asked ? 1 : 0) << "board " << c.board << " address " << int(c.address);
  }
}

TEST(SensorTablesTest, ManufacturerAndChipDecideWhetherABoardHasAList) {
  struct Case {
    int board;
    uint16_t chip;
    Manufacturer maker;
    bool has_list;
  };
  using namespace Tamber_Hardware;
  const Case cases[] = {
      {0, kChipEmbeddedController, kManufacturerOrlo, true},
      {0, kChipEmbeddedController, kManufacturerVos, false},  // only code 1 builds the EC's list
      {1, kChipFintekRevision1, kManufacturerVos, true},
      {1, kChipFintekRevision1, kManufacturerOrlo, true},
      {1, kChipF71889AD, kManufacturerOrlo, true},
      {35, kChipF71889AD, kManufacturerOrlo, false},  // board 35's list needs Intel
      {35, kChipF71889AD, kManufacturerIntel, true},
      {34, kChipF71889AD, kManufacturerIntel, false},
      {0, kChipF71889AD, kManufacturerOrlo, false},
      {36, kChipF71889AD, kManufacturerOrlo, false},
      {1, kChipBoardMonitor, kManufacturerOrlo, true},
      {1, kChipBoardMonitor, kManufacturerVos, false},
      {28, kChipLpc1224, kManufacturerOrlo, true},
      {27, kChipLpc1224, kManufacturerOrlo, false},
      {1, kChipF71858, kManufacturerOrlo, false},
  };
  for (const Case& c : cases) {
    // Model 0x55 and address 0x5A are fixed with graphics present, so only the board, chip and
    // maker vary between cases.
    SensorQuery query{c.board, c.chip, c.maker, 0x55, 0x5A};
    EXPECT_EQ(FindSensorList(query, Graphics(true)) != nullptr, c.has_list)
        << "board " << c.board << " chip " << c.chip << " maker " << c.maker;
  }
}

// --- Hand-checked layouts --------------------------------------------------

struct V {
  // Mirrors a voltage row's fields in a plain struct, so expected rows can be written as brace
  // lists.
  uint32_t index;
  std::string name;
  // Conversion parameters: the raw reading is shifted by vf and scaled by ri/rf, as Convert below
  // shows.
  float ri, rf, vf;
  bool hidden;
};
struct N {
  uint32_t index;
  std::string name;
};

// Copies the layout's voltages into V, so the comparison does not depend on the descriptor type.
std::vector<V> Voltages(const SensorLayout& layout) {
  std::vector<V> out;
  for (const auto& v : layout.voltages) out.push_back({v.index, v.name, v.ri, v.rf, v.vf, v.hidden});
  return out;
}
// A requires-expression picks the field at compile time: rows with a `channel` member are reported
// by channel, all others by index.
template <class T>
std::vector<N> Named(const std::vector<T>& rows) {
  std::vector<N> out;
  for (const auto& r : rows) {
    if constexpr (requires { r.channel; })
      out.push_back({r.channel, r.name});
    else
      out.push_back({r.index, r.name});
  }
  return out;
}

// ASSERT_EQ on the size stops the test before the loop could index past the shorter vector. Index
// and name mismatches report the position; float mismatches report the row name. EXPECT_FLOAT_EQ
// allows a few ULPs of difference.
void ExpectVoltages(const SensorLayout& layout, const std::vector<V>& expected) {
  const std::vector<V> got = Voltages(layout);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].index, expected[i].index) << i;
    EXPECT_EQ(got[i].name, expected[i].name) << i;
    EXPECT_FLOAT_EQ(got[i].ri, expected[i].ri) << got[i].name;
    EXPECT_FLOAT_EQ(got[i].rf, expected[i].rf) << got[i].name;
    EXPECT_FLOAT_EQ(got[i].vf, expected[i].vf) << got[i].name;
    EXPECT_EQ(got[i].hidden, expected[i].hidden) << got[i].name;
  }
}

// Order matters: the same rows in a different order fail by position.
void ExpectNamed(const std::vector<N>& got, const std::vector<N>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].index, expected[i].index) << i;
    EXPECT_EQ(got[i].name, expected[i].name) << i;
  }
}

// Ri and Rf of a divider a:b (factor 1): Ri = a, Rf = b.
V Div(uint32_t index, std::string name, float a, float b) { return {index, std::move(name), a, b, 0.0f, false}; }
// Ri 0 and Rf 1 make the conversion return the raw value unchanged: ((raw - 0) × 0) / 1 + raw =
// raw.
V Unity(uint32_t index, std::string name) { return {index, std::move(name), 0.0f, 1.0f, 0.0f, false}; }

TEST(SensorLayoutTest, Board0EmbeddedController) {
  const SensorLayout layout = SelectSensorLayout(
      {0, kChipEmbeddedController, Tamber_Hardware::kManufacturerOrlo, 0x9E, 0}, Graphics(true));
  // The fourteen voltages use indices 2 to 13 and then 18 and 19, in table order rather than index
  // order.
  ExpectVoltages(layout, {Unity(2, "CPU VCore"), Unity(3, "DIMM Voltage"), Unity(4, "VCC"), Unity(5, "PCH Voltage"),
                          Unity(6, "+12V"), Unity(7, "VCC3"), Unity(8, "VSA"), Unity(9, "VCCIO"), Unity(10, "VCCST"),
                          Unity(11, "VCCPLL"), Unity(12, "VCCPLL_OC"), Unity(13, "VGT"), Unity(18, "5V Dual"),
                          Unity(19, "12V FLT CPU")});
  ExpectNamed(Named(layout.temperatures), {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}});
  ExpectNamed(Named(layout.fans), {{0, "CPU_Fan1"},
                                   {1, "CPU_Fan2"},
                                   {2, "CHA_Fan"},
                                   {3, "SYS_Fan1"},
                                   {4, "PWR_Fan"},
                                   {5, "AUX_Fan"},
                                   {6, "SYS_Fan2"},
                                   {7, "SYS_Fan3"}});
  ExpectNamed(Named(layout.control_sensors), {{11, "Vcore Target Voltage"}});
}

// With graphics present the VGT row leads; without it that row is dropped and the others keep
// their order and indices.
TEST(SensorLayoutTest, Board3NctAt5EDependsOnIntegratedGraphics) {
  const SensorQuery query{3, kChipNct7802y, Tamber_Hardware::kManufacturerOrlo, 0x9E, 0x5E};
  const SensorLayout with = SelectSensorLayout(query, Graphics(true));
  // Only voltages and fans differ between the two queries; temperatures and control rows are empty
  // in both.
  ExpectVoltages(with, {Unity(2, "VGT"), Unity(3, "VSA"), Unity(1, "VCCIO")});
  ExpectNamed(Named(with.fans), {{2, "SYS Fan"}, {0, "PWR Fan"}, {1, "AUX Fan"}});
  EXPECT_TRUE(with.temperatures.empty());
  EXPECT_TRUE(with.control_sensors.empty());

  const SensorLayout without = SelectSensorLayout(query, Graphics(false));
  ExpectVoltages(without, {Unity(3, "VSA"), Unity(1, "VCCIO")});
  ExpectNamed(Named(without.fans), {{2, "SYS Fan"}, {0, "PWR Fan"}, {1, "AUX Fan"}});

  // The same chip at 0x5C gets nothing on this board.
  const SensorLayout near = SelectSensorLayout({3, kChipNct7802y, Tamber_Hardware::kManufacturerOrlo, 0x9E, 0x5C},
                                               Graphics(true));
  EXPECT_TRUE(near.voltages.empty());
  EXPECT_TRUE(near.fans.empty());
}

TEST(SensorLayoutTest, Board3Fintek) {
  const SensorLayout layout =
      SelectSensorLayout({3, kChipF71889AD, Tamber_Hardware::kManufacturerOrlo, 0x9E, 0}, Graphics(false));
  // Divider 200000:24300 turns 1.0 V raw into 1 + 200000/24300 ≈ 9.23 V on +12V. Divider
  // 200000:47000 gives about 5.26 V on VCC.
  ExpectVoltages(layout, {Unity(1, "CPU Vcore"), Unity(2, "DIMM Voltage"), Div(3, "VCC", 200000, 47000),
                          Unity(4, "PCH 1.0V"), Div(6, "+12V", 200000, 24300), Div(0, "VCC3", 150, 150),
                          Div(7, "3VSB", 150, 150)});
  ExpectNamed(Named(layout.temperatures), {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}});
  ExpectNamed(Named(layout.fans), {{0, "CPU1 Fan"}, {1, "CPU2 Fan"}, {2, "CHA Fan"}});
  ExpectNamed(Named(layout.control_sensors), {{7, "Vcore Target Voltage"}, {8, "Vcore Offset Voltage"}});
}

TEST(SensorLayoutTest, Board7FintekByProcessorModel) {
  const SensorLayout old_cpu =
      SelectSensorLayout({7, kChipF71889AD, Tamber_Hardware::kManufacturerOrlo, 0x55, 0}, Graphics(false));
  // Rows with an explicit vf are hidden. For example, PCH 1.0V at 1.0 V raw gives (1 + 160) × 1 /
  // 10000 + 1 = 1.0161 V.
  ExpectVoltages(old_cpu, {{1, "CPU VIN", 1100, 2000, -0.073f, true},
                           {2, "DIMM Voltage AB", 47000, 100000, -0.028f, true},
                           {5, "DIMM Voltage CD", 47000, 100000, -0.002f, true},
                           {4, "PCH 1.0V", 1, 10000, -160, true},
                           Div(3, "+5V", 200000, 47000),
                           Div(6, "+12V", 200000, 24300),
                           Div(0, "VCC3", 150, 150),
                           Div(7, "3VSB", 150, 150)});
  // The older model's layout has no control rows, while the newer one below has two at channels 10
  // and 11.
  ExpectNamed(Named(old_cpu.fans), {{0, "CPU1 Fan"}, {1, "CPU2 Fan"}, {2, "PWR Fan"}});
  EXPECT_TRUE(old_cpu.control_sensors.empty());

  const SensorLayout new_cpu =
      SelectSensorLayout({7, kChipF71889AD, Tamber_Hardware::kManufacturerOrlo, 0x9E, 0}, Graphics(false));
  // The newer model merges the two DIMM rows into one at index 5 and renames CPU VIN to CPU Vcore,
  // keeping its parameters.
  ExpectVoltages(new_cpu, {{1, "CPU Vcore", 1100, 2000, -0.073f, true},
                           {5, "DIMM Voltage", 47000, 100000, -0.002f, true},
                           {4, "PCH 1.0V", 1, 10000, -160, true},
                           Div(3, "+5V", 200000, 47000),
                           Div(6, "+12V", 200000, 24300),
                           Div(0, "VCC3", 150, 150),
                           Div(7, "3VSB", 150, 150)});
  ExpectNamed(Named(new_cpu.temperatures), {{0, "CPU Temperature"}, {1, "PWM Temperature"}, {2, "SYS Temperature"}});
  ExpectNamed(Named(new_cpu.control_sensors), {{10, "Vcore Offset Voltage"}, {11, "Vcore Target Voltage"}});
}

TEST(SensorLayoutTest, Boards18And19Fintek) {
  for (int board : {18, 19}) {
    const SensorLayout layout =
        SelectSensorLayout({board, kChipFintekRevision1, Tamber_Hardware::kManufacturerVos, 0x4F, 0}, Graphics(false));
    ExpectVoltages(layout, {Div(1, "CPU VIN", 10000, 7500), Div(2, "DIMM Voltage (CH0/1)", 47000, 100000),
                            Div(5, "DIMM Voltage (CH2/3)", 47000, 100000), Unity(4, "PCH 1.05V"),
                            Div(6, "+12V", 200000, 24300), Div(3, "VCC", 200000, 47000), Div(0, "VCC3", 150, 150),
                            Div(7, "3VSB", 150, 150)});
    ExpectNamed(Named(layout.fans), {{0, "CPU Fan"}, {1, "CPU Fan2"}, {2, "SYS Fan1"}});
    EXPECT_TRUE(layout.control_sensors.empty());
  }
  // The same board with an NCT7802Y at the far address 0x5A yields a second, separate list of two
  // VPP rows and two fans.
  const SensorLayout far = SelectSensorLayout({18, kChipNct7802y, Tamber_Hardware::kManufacturerVos, 0x4F, 0x5A},
                                              Graphics(false));
  ExpectVoltages(far, {Div(4, "DIMM VPP (CH0/1)", 10000, 10000), Div(1, "DIMM VPP (CH2/3)", 10000, 10000)});
  ExpectNamed(Named(far.fans), {{0, "CHA Fan"}, {1, "SYS Fan2"}});
}

TEST(SensorLayoutTest, Board28FintekAndItsConversions) {
  const SensorLayout layout =
      SelectSensorLayout({28, kChipF71889AD, Tamber_Hardware::kManufacturerOrlo, 0x3D, 0}, Graphics(true));
  // Divider a:b x c: Ri = (a + b) x c - b, Rf = b; gain g: Ri = g - 1.
  const float cpu_vin_ri = (10000.0f + 7500.0f) * 1.008783f - 7500.0f;
  // 147000 × 1.008816 − 100000 ≈ 48295.95, so 1.0 V raw reads about 1.483 V, which is 1.47 ×
  // 1.008816.
  const float pch15_ri = (47000.0f + 100000.0f) * 1.008816f - 100000.0f;
  // PCH 1.05V uses the gain form: Ri 0.01773 with Rf 1 is a gain of 1.01773.
  ExpectVoltages(layout, {Div(0, "VCC3V", 150, 150), {1, "CPU VIN", cpu_vin_ri, 7500, 0, false},
                          Div(2, "DIMM Voltage", 47000, 100000), Div(3, "VCC", 200000, 47000),
                          {4, "PCH 1.05V", 0.01773f, 1, 0, false}, {5, "PCH 1.5V", pch15_ri, 100000, 0, false},
                          Div(6, "+12V", 200000, 24300), Div(7, "VSB3V", 150, 150), Div(8, "VBat", 150, 150)});
  ExpectNamed(Named(layout.temperatures), {{0, "CPU"}, {1, "CPU VREG"}, {2, "System"}});
  ExpectNamed(Named(layout.fans), {{0, "CPU Fan"}, {1, "CPU Fan2"}, {2, "CHA Fan"}});
  EXPECT_TRUE(layout.control_sensors.empty());
}

// The refresh's conversion, in single precision in its stated order.
float Convert(const VoltageDescriptor& v, float raw) { return ((raw - v.vf) * v.ri) / v.rf + raw; }

TEST(SensorLayoutTest, ConversionsGiveTheWorkedValues) {
  const SensorLayout board28 =
      SelectSensorLayout({28, kChipF71889AD, Tamber_Hardware::kManufacturerOrlo, 0x3D, 0}, Graphics(true));
  // Position 1 is CPU VIN in board 28's layout; the size check guards that index.
  ASSERT_GE(board28.voltages.size(), 2u);
  // CPU VIN at 1.0 V raw: 1.0 x (1 + Ri / 7500), about 2.354 V.
  EXPECT_NEAR(Convert(board28.voltages[1], 1.0f), 2.354f, 0.0005f);

  const SensorLayout board7 =
      SelectSensorLayout({7, kChipF71889AD, Tamber_Hardware::kManufacturerOrlo, 0x55, 0}, Graphics(true));
  // Graphics is present here, unlike the earlier board 7 query, but position 0 is still CPU VIN
  // with 1100/2000/−0.073, so the model alone selects this list.
  ASSERT_FALSE(board7.voltages.empty());
  // Explicit 1100, 2000, -0.073 at 1.0 V raw: 1.0 + 1.073 x 1100 / 2000.
  EXPECT_NEAR(Convert(board7.voltages[0], 1.0f), 1.59015f, 1e-5f);
  EXPECT_TRUE(board7.voltages[0].hidden);
}

}  // namespace
}  // namespace Tamber_Hardware_Mainboard
