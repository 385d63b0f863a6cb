// The current-DAC offset controls against simulated DACs: the voltage
// tables of the boards' channel settings, the code search, what reaches the
// bus and the rail the DAC's current produces, refusals and read-back.
#include "board/controls/offset_dac_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/regulators/f72262_dac.h"
#include "sim/regulators/up1816p_dac.h"
#include "tests/board/controls/control_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware::ValueSource;
using Tamber_Hardware::VoltageRegPair;
using namespace Tamber_Hardware_LPC;
using Tamber_Sim::F72262Dac;
using Tamber_Sim::Up1816pDac;

// Joins the entries from index `from` as space-separated "millivolts/code" pairs with the code in
// two hex digits, so an entry of 1024 mV and code 1 reads "1024/01"; it stops at the table's end,
// so asking past it gives fewer pairs.
std::string Entries(const std::vector<VoltageRegPair>& table, size_t from, size_t count) {
  std::string text;
  for (size_t i = from; i < from + count && i < table.size(); ++i)
    Text::AppendFormat(text, "%s%d/%02X", text.empty() ? "" : " ", table[i].millivolts, table[i].code);
  return text;
}

// A channel's table: its size, its first and its last entries.
struct TableCase {
  const char* chip;
  // The fourth number is the resistor value for the F72262, passed on as OutputOf's last argument,
  // and the polarity for the UP1816P.
  int32_t minimum, maximum, base, r_or_polarity;
  size_t size;
  // `first` and `last` are the expected leading and trailing entries, written the way Entries
  // formats them.
  const char* first;
  const char* last;
};

class OffsetDacTest : public ControlTest {};

TEST_F(OffsetDacTest, TablesOfTheBoardsChannels) {
  const TableCase cases[] = {
      {"F72262", 1000, 1200, 1000, 2490, 9, "1000/00 1024/01 1049/02 1074/03 1099/04",
       "1099/04 1124/05 1149/06 1174/07 1199/08"},
      {"F72262", 700, 1600, 1050, 2490, 26, "700/43 801/42 926/41 1050/00 1074/01", "1548/14 1572/15 1597/16"},
      {"F72262", 1200, 2000, 2000, 1050, 17, "1200/50 1213/4F 1265/4E", "1948/41 2000/00"},
      // Where the fine range ends, its last count (2768 mV) comes before
      // the coarse range's next step (3192 mV, beyond the maximum).
      {"F72262", 1200, 3000, 1200, 2490, 64, "1200/00 1224/01", "2718/3D 2743/3E 2768/3F"},
      {"UP1816P", 1050, 1400, 1000, 1, 15, "1050/02 1074/03", "1373/0F 1398/10"},
      {"UP1816P", 900, 1400, 1050, 0, 22, "900/07 901/06 926/05 951/04 976/03 1001/02 1026/01 1050/80",
       "1373/8D 1398/8E"},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(Text::Format("%s %d-%d base %d", c.chip, c.minimum, c.maximum, c.base));
    // Any chip name other than "F72262" builds a UP1816P.
    const bool f = std::string(c.chip) == "F72262";
    const std::vector<VoltageRegPair> table =
        f ? F72262(sensor(), &settings_, 0x6A, 1, c.minimum, c.maximum, c.base, c.r_or_polarity).GetVoltageTable()
          : UP1816P(sensor(), &settings_, 0x20, 1, c.minimum, c.maximum, c.base, c.r_or_polarity).GetVoltageTable();
    EXPECT_EQ(table.size(), c.size);
    // The number of expected entries is the count of spaces plus one: "1200/00 1224/01" has one
    // space, so two entries are compared from the table's start and, below, two from its end.
    const size_t first_count = std::count(c.first, c.first + std::strlen(c.first), ' ') + 1;
    const size_t last_count = std::count(c.last, c.last + std::strlen(c.last), ' ') + 1;
    EXPECT_EQ(Entries(table, 0, first_count), c.first);
    EXPECT_EQ(Entries(table, table.size() - last_count, last_count), c.last);
    // Every entry past the first is labelled with what its code produces.
    for (size_t i = 1; f && i < table.size(); ++i)
      EXPECT_EQ(F72262::OutputOf(static_cast<uint8_t>(table[i].code), c.base, c.r_or_polarity),
                table[i].millivolts);
  }
}

// Each code is the one whose output is the highest not above the request: with base 1200, 1223 mV
// still gives 0x00 and 1224 gives 0x01, while below the base 1199 falls to 0x41 and 1075 to 0x42.
TEST(OffsetDacCodes, VoltageToCode) {
  struct Case {
    int32_t mv;
    // -1 stands for "no code" in the tables, so an empty result can be compared as a plain int.
    int code;  // -1: none
  };
  // F72262, base 1200, R 2490.
  for (const Case& c : std::initializer_list<Case>{
           {1200, 0x00}, {1223, 0x00}, {1224, 0x01}, {1199, 0x41}, {1076, 0x41}, {1075, 0x42},
           {2767, 0x3E}, {2768, 0x3F}, {3191, 0x3F}, {3192, 0x84}, {1200 + 200 * 63 * 249 / 100, 0xBF},
           {1200 + 200 * 64 * 249 / 100, -1},  // past the last coarse count
           {1200 - 400 * 63 * 249 / 100, 0xFF}, {1200 - 400 * 63 * 249 / 100 - 1, -1}}) {
    SCOPED_TRACE(c.mv);
    const auto code = F72262::VoltageToCode(c.mv, 1200, 2490);
    EXPECT_EQ(code ? *code : -1, c.code);
  }
  // UP1816P, base 1050, polarity 1 and 0.
  for (const Case& c : std::initializer_list<Case>{{1050, 0x00}, {1073, 0x00}, {1074, 0x01}, {1049, 0x81},
                                                   {1050 + 1270 * 249 / 100, 0x7F}, {1050 + 1280 * 249 / 100, -1},
                                                   {1050 - 1270 * 249 / 100, 0xFF}, {1050 - 1270 * 249 / 100 - 1, -1}}) {
    SCOPED_TRACE(c.mv);
    const auto one = UP1816P::VoltageToCode(c.mv, 1050, 1);
    const auto zero = UP1816P::VoltageToCode(c.mv, 1050, 0);
    EXPECT_EQ(one ? *one : -1, c.code);
    // Polarity 0 gives the same code as polarity 1 with bit 7 flipped, so 1049 mV is 0x81 at
    // polarity 1 and 0x01 at polarity 0; a voltage with no code has none at either polarity.
    EXPECT_EQ(zero ? *zero : -1, c.code < 0 ? -1 : c.code ^ 0x80);
  }
}

class F72262Test : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    dac_ = &host().AttachSlave<F72262Dac>(0x6A);
    dac_->SetRecording(true);
    // The simulated channel 2 is wired with the same base (1200) and R (2490) that Make passes, so
    // the rail it reports matches the control's table.
    dac_->Wire(2, {1200.0, 2490.0});
  }
  F72262 Make() { return F72262(sensor(), &settings_, 0x6A, 2, 1200, 3000, 1200, 2490); }
  int Rail() { return Millivolts(dac_->RailVolts(2)); }
  F72262Dac* dac_ = nullptr;
};

TEST_F(F72262Test, WritesTheCodeAndTheRailFollows) {
  F72262 control = Make();
  EXPECT_EQ(Saved(control, "value"), "(none)");  // nothing at construction
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Cached), 1.2f);
  // 2.8 V and 3.0 V both get 0x3F because the next coarse step, 3192 mV, lies above the 3000 mV
  // maximum; the two refused requests lie just outside 1200–3000 mV.
  RunWriteCases(control, *dac_, [&] { return dac_->RailVolts(2); },
                {
                    {1.35f, "02=06", 1349, true},  // 6 counts of 24.9 mV
                    {1.2f, "02=00", 1200, true},
                    {2.8f, "02=3F", 2769, true},  // the fine range's last count
                    {3.0f, "02=3F", 2769, true},
                    {1.199f, "", -1, false},
                    {3.001f, "", -1, false},
                });
  EXPECT_EQ(control.GetControlMode(), 1);
  // The last accepted request, 3.0 V, is what is stored, not the 2769 mV the rail settles at. The
  // refusals that follow it leave it in place.
  EXPECT_EQ(Saved(control, "value"), "3.000");
}

TEST_F(F72262Test, AFailedWriteStoresNothing) {
  F72262 control = Make();
  // With the DAC not acknowledging, the write fails, and neither value nor mode is stored; the
  // cached value stays at the base.
  dac_->FailNoAck();
  EXPECT_FALSE(control.SetSoftwareValue(1.5f));
  EXPECT_EQ(Saved(control, "value"), "(none)");
  EXPECT_EQ(Saved(control, "mode"), "(none)");
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Cached), 1.2f);
}

TEST_F(F72262Test, ReadBackFindsTheCodeOrKeepsTheStoredValue) {
  F72262 control = Make();
  ASSERT_TRUE(control.SetSoftwareValue(1.3f));
  // 0x3E is in the table as 2743 mV, so the hardware read-back reports that entry.
  dac_->SetByte(2, 0x3E);
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 2.743f);
  // Because the table ends at 0x3F, a code with no entry makes the read-back fall back to the
  // stored 1.3 V, as a failed read does below.
  dac_->SetByte(2, 0x84);  // coarse: beyond the maximum, no entry
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.3f);
  dac_->FailNoAck();
  EXPECT_FLOAT_EQ(control.GetValue(ValueSource::Hardware), 1.3f);
}

class Up1816pTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    dac_ = &host().AttachSlave<Up1816pDac>(0x22);
    dac_->SetRecording(true);
    // Polarity 0: bit 7 set raises the rail.
    dac_->Wire(1, {1050.0, true});
  }
  Up1816pDac* dac_ = nullptr;
};

// At polarity 0, 1.1 V takes 0x82 (bit 7 set, two steps up); 0.95 V and 0.9 V clear bit 7 and
// count downward from the base.
TEST_F(Up1816pTest, WritesBothDirectionsAndTheRailFollows) {
  UP1816P control(sensor(), &settings_, 0x22, 1, 900, 1400, 1050, 0);
  RunWriteCases(control, *dac_, [&] { return dac_->RailVolts(1); },
                {
                    {1.1f, "01=82", 1100, true},
                    {0.95f, "01=05", 926, true},  // the highest output not above: 926 mV
                    {0.9f, "01=07", 876, true},  // the minimum's code produces a little less
                    {1.4f, "01=8E", 1399, true},
                    {0.899f, "", -1, false},
                });
}

// The default is the base when it lies in range, else the minimum: the second control's base of
// 1000 mV is below its 1050 mV minimum, so it defaults to 1.05 V.
TEST_F(Up1816pTest, DefaultIsTheBaseOrTheMinimum) {
  EXPECT_FLOAT_EQ(UP1816P(sensor(), &settings_, 0x22, 1, 900, 1400, 1050, 0).GetValue(ValueSource::Cached), 1.05f);
  EXPECT_FLOAT_EQ(UP1816P(sensor(), &settings_, 0x22, 2, 1050, 1400, 1000, 1).GetValue(ValueSource::Cached), 1.05f);
  UP1816P low(sensor(), &settings_, 0x22, 3, 1050, 1400, 1050, 1);
  EXPECT_FLOAT_EQ(low.GetValue(ValueSource::Cached), 1.05f);
  ASSERT_TRUE(low.SetDefault());
  // SetDefault on channel 3 writes code 0x00, the base itself.
  EXPECT_EQ(Writes(*dac_), "03=00");
}

}  // namespace
}  // namespace Tamber::Testing
