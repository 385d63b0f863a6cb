// The Memory page on simulated boards.

#include <gtest/gtest.h>

#include "app/info_format.h"
#include "app/memory_page.h"
#include "app/overclocking_page.h"
#include "board/memory/imemory.h"
#include "board/memory/z170_memory.h"
#include "board/memory/zq33_memory.h"
#include "common/text.h"
#include "sim/clock/clock_library.h"
#include "sim/cpu/oc_mailbox.h"
#include "sim/devices/mchbar_memory_controller.h"
#include "sim/devices/memory_controllers.h"
#include "sim/devices/older_hedt_memory.h"
#include "sim/smbios/table_builder.h"
#include "sim/smbus/host_controller.h"
#include "tests/app/page_fixture.h"

namespace Tamber_App_Testing {
namespace {

using Strings = std::vector<std::string>;
using Tamber::Text::Format;

// Labels sit on the odd ids from 1305 to 1327 and values on the even ids from 1306 to 1328, twelve
// rows each. General covers the four ids from 1301 to 1304.
class MemoryPageTest : public PageTest {
 protected:
  static Strings RowLabels(const CMemory& page) { return Texts(page, 1305, 1327, 2); }
  static Strings RowValues(const CMemory& page) { return Texts(page, 1306, 1328, 2); }
  static Strings General(const CMemory& page) { return Texts(page, 1301, 1304); }
  // The reader's DRAM clock in MHz.
  static double ReaderMhz(CMemory& page) {
    uint32_t khz = 0;
    EXPECT_TRUE(page.GetReader()->GetValue(Tamber_Hardware_Memory::kDramClock, &khz));
    return khz / 1000.0;
  }
};

// Board 11 fills eleven rows and leaves the twelfth label and value empty. The frequency row is
// checked against the reader's own clock, formatted.
TEST_F(MemoryPageTest, ClientBoardTakesTheReadersNamesAndEmptiesTheRowsItDoesNotUse) {
  UseBoard(11);
  auto page = MakePage<CMemory>();
  EXPECT_EQ(RowLabels(*page),
            (Strings{"DRAM Frequency", "FSB:DRAM", "CAS# Latency (tCL)", "RAS# to CAS# Delay (tRCD/tRP)",
                     "Cycle Time (tRAS)", "Row to Row Delay (tRRD_S)", "Row to Row Delay (tRRD_L)",
                     "Four Activate Window (tFAW)", "CAS# Write Latency (tCWL)", "Command Rate (CR)",
                     "Refresh Cmd Delay (tRFC)", ""}));
  // DDR4 at 20 x 133 MHz with the simulated modules' 16-18-18-36 timings
  // (tCWL one higher on this board).
  EXPECT_EQ(RowValues(*page), (Strings{Tamber_GUI::FormatMegahertz(ReaderMhz(*page)), "1:20", "16 clocks",
                                       "18 clocks", "36 clocks", "4 clocks", "6 clocks", "26 clocks", "15 clocks",
                                       "2T", "467 clocks", ""}));
  EXPECT_EQ(Texts(*page, 1301, 1303), (Strings{"DDR4", "Dual", "16 GBytes"}));
}

TEST_F(MemoryPageTest, HighEndBoardTakesTheOtherReader) {
  UseBoard(18);
  auto page = MakePage<CMemory>();
  EXPECT_EQ(RowLabels(*page),
            (Strings{"DRAM Frequency", "FSB:DRAM", "CAS# Latency (tCL)", "RAS# to CAS# Delay (tRCD)",
                     "RAS# Precharge (tRP)", "Cycle Time (tRAS)", "Row to Row Delay (tRRD)",
                     "Four Activate Window (tFAW)", "CAS# Write Latency (tCWL)", "Command Rate (CR)",
                     "Write Recovery Time", "Refresh Cmd Delay (tRFC)"}));
  // Board 18's table has all twelve rows filled, tRCD and tRP on rows of their own.
  EXPECT_EQ(RowValues(*page), (Strings{"800.0 MHz", "1:16", "16 clocks", "18 clocks", "17 clocks", "36 clocks",
                                       "6 clocks", "26 clocks", "14 clocks", "2T", "20 clocks", "467 clocks"}));
  EXPECT_EQ(Texts(*page, 1301, 1303), (Strings{"DDR4", "Quad", "32 GBytes"}));
}

TEST_F(MemoryPageTest, TheHighEndDesktopBoardsChooseTheReaderByProcessor) {
  struct Case {
    Tamber_Sim::CpuPreset cpu;
    const char* reader;  // "high-end", "client" or none
  };
  // On board 9 the CPU decides the reader: the first preset gets Zq33Memory, the second
  // Z170Memory, and the third no reader at all.
  const Case cases[] = {
      {Tamber_Sim::CpuPreset::kSkylakeX, "high-end"},
      {Tamber_Sim::CpuPreset::kKabyLakeX, "client"},
      {Tamber_Sim::CpuPreset::kBroadwellE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader ? c.reader : "none");
    UseBoard(9, [&c](Tamber_Sim::BoardDescription& d) { d.cpu = c.cpu; });
    auto page = MakePage<CMemory>();
    Tamber_Hardware_Memory::IMemory* reader = page->GetReader();
    if (!c.reader) {
      EXPECT_EQ(reader, nullptr);
      // No reader: type, channels and the table stay empty.
      EXPECT_EQ(Texts(*page, 1301, 1302), (Strings{"", ""}));
      // Twelve empty values, one per table row.
      EXPECT_EQ(RowValues(*page), Strings(12, ""));
    } else if (std::string(c.reader) == "client") {
      EXPECT_NE(dynamic_cast<Tamber_Hardware_Memory::Z170Memory*>(reader), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<Tamber_Hardware_Memory::Zq33Memory*>(reader), nullptr);
    }
    page.reset();
    TearDown();
    SetUp();
  }
}

TEST_F(MemoryPageTest, CommandRateCodeOneByPlatform) {
  struct Case {
    int board;
    const char* text;
  };
  // Command-rate code 1 reads "1.5T" on board 18 and "Reserved" on board 32.
  const Case cases[] = {{18, "1.5T"}, {32, "Reserved"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    Tamber_Sim::DramTimings timings;
    timings.command_rate = 1;
    UseBoard(c.board, [](Tamber_Sim::BoardDescription&) {}, [&](Tamber_Sim::Machine& m) {
      if (c.board == 18) {
        Tamber_Sim::HedtMemorySetup setup;
        setup.timings = timings;
        uint64_t config = 0;
        m.processors().ReadMsr(0, 0x194, config);
        // Bits 17 to 19 of MSR 0x194 on processor 0 choose upper_device. A config of 0x20000 gives
        // 1, so 21; a config with those bits clear gives 23.
        setup.upper_device = (config >> 17 & 7) != 0 ? 21 : 23;
        Tamber_Sim::AttachHedtMemory(m, setup);
      } else {
        Tamber_Sim::OlderHedtMemorySetup setup;
        setup.timings = timings;
        Tamber_Sim::AttachOlderHedtMemory(m, setup);
      }
    });
    auto page = MakePage<CMemory>();
    const Strings labels = RowLabels(*page);
    // The row is found by its label, because boards order the rows differently; on board 18 the
    // Command Rate row is index 9.
    const auto row = std::find(labels.begin(), labels.end(), "Command Rate (CR)") - labels.begin();
    EXPECT_EQ(RowValues(*page)[static_cast<size_t>(row)], c.text);
    page.reset();
    TearDown();
    SetUp();
  }
}

TEST_F(MemoryPageTest, DramClockFollowsTheBaseClockLastSetOnBoardSeven) {
  UseBoard(7);
  // The base clock is set to 125 MHz. The page shows the reader's clock times 1.25, so a reader at
  // 800.0 MHz shows 1000.0 MHz.
  ASSERT_TRUE(mainboard()->SetBclk(125000000));
  auto page = MakePage<CMemory>();
  page->OnTimerTick();
  EXPECT_EQ(RowValues(*page)[0], Tamber_GUI::FormatMegahertz(ReaderMhz(*page) * 1.25));
  // Proves the scaling was applied, not the reader's clock passed through.
  EXPECT_NE(RowValues(*page)[0], Tamber_GUI::FormatMegahertz(ReaderMhz(*page)));
}

// Board 7's DRAM clock is scaled by the base clock last set, which the
// mainboard knows without asking its clock chip: the page's tick runs no
// SMBus transaction, so showing the page adds no bus wait to the tick.
TEST_F(MemoryPageTest, BoardSevensTickAsksTheClockChipNothing) {
  UseBoard(7);
  // The model is refreshed before the page exists. The bus count and the virtual clock are taken
  // after the page is made, so only the activation and the three ticks are measured.
  Refresh();
  auto page = MakePage<CMemory>();
  const uint64_t transactions = fixture_->smbus()->transaction_count();
  const uint64_t ms = machine().clock().Milliseconds();
  page->PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_ACTIVE);
  Tamber_UI::Testing::ProcessPostedMessages();
  for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(Tamber_UI::Testing::FireTimer(*page, CMemory::kTimer));
  EXPECT_EQ(fixture_->smbus()->transaction_count(), transactions);
  EXPECT_EQ(machine().clock().Milliseconds(), ms);
  EXPECT_EQ(RowValues(*page)[0], Tamber_GUI::FormatMegahertz(ReaderMhz(*page)));
}

TEST_F(MemoryPageTest, OtherReaderBoardsShowTheReadersClockAsItIs) {
  UseBoard(3);
  auto page = MakePage<CMemory>();
  EXPECT_EQ(RowValues(*page)[0], Tamber_GUI::FormatMegahertz(ReaderMhz(*page)));
}

TEST_F(MemoryPageTest, BoardSevenWithoutAKnownBaseClockShowsNoDramClock) {
  UseBoard(7, [](Tamber_Sim::BoardDescription&) {}, [this](Tamber_Sim::Machine&) {
    // The board's clock chip does not answer: no base clock is known.
    fixture_->smbus()->DetachSlave(0xD0);
    fixture_->smbus()->DetachSlave(0xD2);
  });
  // The cached base clock must be 0, since the chip never answered.
  ASSERT_EQ(mainboard()->GetBclk(Tamber_Hardware::ValueSource::Cached), 0u);
  auto page = MakePage<CMemory>();
  // The reader still reports a clock, yet the tick leaves the frequency row empty; the ratio row
  // is unaffected.
  EXPECT_GT(ReaderMhz(*page), 0.0);
  page->OnTimerTick();
  EXPECT_EQ(RowValues(*page)[0], "");
  EXPECT_EQ(RowValues(*page)[1], "1:16");
}

// A DRAM clock of 0 is no clock: the field is not written, on the Memory
// page and, where it shows the same reading, on the Overclocking page. The
// client reader computes 0 kHz from a mailbox ratio or base clock of 0, the
// high-end reader from a request-register ratio or a library clock of 0
// (board 7 scales its reader's clock by the base clock); boards 30 to 34
// read the ratio themselves.
TEST_F(MemoryPageTest, ADramClockOfZeroShowsNoValueOnEitherPage) {
  struct Case {
    const char* name;
    int board;
    std::function<void(Tamber_Sim::Machine&)> zero;
    const char* ratio;       // row 1
    bool overclocking_page;  // reads the same clock
  };
  // Finds the device behind MSR 0x150 as an OcMailbox, or null if it is another type.
  auto mailbox = [](Tamber_Sim::Machine& m) {
    return dynamic_cast<Tamber_Sim::OcMailbox*>(m.processors().FindMsr(0x150));
  };
  const Case cases[] = {
      {"client reader, mailbox ratio 0", 11, [&](Tamber_Sim::Machine& m) { mailbox(m)->SetMemoryRatioWord(0x800); },
       "1:0", true},
      {"client reader, base clock 0", 11, [&](Tamber_Sim::Machine& m) { mailbox(m)->SetBaseClockKhz(0); }, "1:20",
       true},
      {"high-end reader, request ratio 0", 18,
       [](Tamber_Sim::Machine& m) { m.pci().Find(Tamber_Sim::PciAddress(255, 30, 1))->Set32(0x98, 0x100); }, "1:0",
       true},
      {"high-end reader on board 7, request ratio 0", 7,
       [](Tamber_Sim::Machine& m) { m.pci().Find(Tamber_Sim::PciAddress(22, 30, 1))->Set32(0x98, 0x100); }, "1:0",
       true},
      {"high-end reader, library clock 0 Hz", 18,
       [](Tamber_Sim::Machine& m) {
         // Only library clocks with bit 0 of usage_mask set are zeroed.
         for (Tamber_Sim::SimLibraryClock& clock : m.clock_library().clocks())
           if ((clock.usage_mask & 1) != 0) clock.settings.frequency = 0;
       },
       "1:16", true},
      {"older high-end registers, ratio 0", 30,
       [](Tamber_Sim::Machine& m) { m.pci().Find(Tamber_Sim::PciAddress(255, 10, 1))->Set32(0x98, 0); }, "1:0",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseBoard(c.board);
    // The zero is applied after UseBoard has opened the model, and the following Refresh makes the
    // model read it before the page is built.
    c.zero(machine());
    Refresh();
    auto page = MakePage<CMemory>();
    EXPECT_EQ(RowValues(*page)[0], "");
    EXPECT_EQ(RowValues(*page)[1], c.ratio);
    // A tick reads the clock again and must not bring a 0 MHz value back.
    page->OnTimerTick();
    EXPECT_EQ(RowValues(*page)[0], "");
    if (c.overclocking_page) {
      auto overclocking = MakePage<COverclocking>();
      // The Overclocking page is activated and its timer fired once, so it reads the same zero
      // clock.
      overclocking->OnActivate(Tamber_UI::WA_ACTIVE);
      ASSERT_TRUE(Tamber_UI::Testing::FireTimer(*overclocking, COverclocking::kTimer));
      EXPECT_EQ(overclocking->GetDlgItemText(COverclocking::IDC_CURRENT_RAM), "");
      // Board 7's memory selection is made from the current clock: none.
      EXPECT_EQ(overclocking->GetDlgItemText(COverclocking::IDC_SELECTION_RAM), "");
    }
    page.reset();
    TearDown();
    SetUp();
  }
}

// A clock word poked at the MCHBAR clock offset, and the frequency and ratio rows it should give.
struct MchBarCase {
  uint32_t clock_word;
  Strings rows01;
};

TEST_F(MemoryPageTest, HaswellBoardReadsTheMchBarRegisters) {
  // A ratio of 0 gives no clock rather than 0 MHz.
  const MchBarCase cases[] = {
      {0x06, {"798.0 MHz", "1:6"}}, {0x16, {"600.0 MHz", "1:6"}}, {0x10, {"", "1:0"}}, {0x00, {"", "1:0"}}};
  for (const MchBarCase& c : cases) {
    SCOPED_TRACE(c.clock_word);
    UseBoard(25, [](Tamber_Sim::BoardDescription&) {}, [&c](Tamber_Sim::Machine& m) {
      m.memory().Poke32(0xFED10000 + Tamber_Sim::kMchBarMemoryClockOffset, c.clock_word);
    });
    auto page = MakePage<CMemory>();
    EXPECT_EQ(RowValues(*page), (Strings{c.rows01[0], c.rows01[1], "11 clocks", "12 clocks", "13 clocks",
                                         "28 clocks", "208 clocks", "1T", "24 clocks", "", "8 clocks",
                                         "6 clocks"}));
    // Row 1323 is disabled on this board and keeps its tWR label.
    EXPECT_FALSE(page->GetDlgItem(1323).IsWindowEnabled());
    EXPECT_EQ(page->GetDlgItemText(1323), "Write Recovery Time (tWR)");
    EXPECT_EQ(Texts(*page, 1301, 1303), (Strings{"DDR3", "Dual", "16 GBytes"}));
    page.reset();
    TearDown();
    SetUp();
  }
}

// An MCHBAR above 4 GiB, or one whose high half cannot be read, has no
// address the page reads through: nothing is shown rather than what the
// registers below 4 GiB hold.
TEST_F(MemoryPageTest, HaswellBoardReadsNothingWithoutAnMchBarBelowFourGigabytes) {
  struct Case {
    const char* name;
    uint32_t high;
    bool high_unreadable;
  };
  // A high half of 1 puts MCHBAR above 4 GiB. The second case reads 0 but fails that read.
  const Case cases[] = {{"above 4 GiB", 0x1, false}, {"high half unreadable", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseBoard(25, [](Tamber_Sim::BoardDescription&) {}, [&c](Tamber_Sim::Machine& m) {
      m.pci().Find(0)->Set32(0x4C, c.high);
      if (c.high_unreadable) m.faults().FailPciRead(0, 0x4C);
    });
    auto page = MakePage<CMemory>();
    page->OnTimerTick();
    EXPECT_EQ(RowValues(*page), Strings(12, ""));
    // Type, channels and size do not come from MCHBAR and still show.
    EXPECT_EQ(Texts(*page, 1301, 1303), (Strings{"DDR3", "Dual", "16 GBytes"}));
    page.reset();
    TearDown();
    SetUp();
  }
}

TEST_F(MemoryPageTest, ABaseClockThatReadsZeroGivesNoDramClock) {
  UseBoard(25);
  // Zeroing the clocks with usage bit 0 leaves ratio 1:6 but no frequency, both at creation and
  // after a tick.
  for (Tamber_Sim::SimLibraryClock& clock : machine().clock_library().clocks())
    if ((clock.usage_mask & 1) != 0) clock.settings.frequency = 0;
  auto page = MakePage<CMemory>();
  EXPECT_EQ(RowValues(*page)[0], "");
  EXPECT_EQ(RowValues(*page)[1], "1:6");
  page->OnTimerTick();
  EXPECT_EQ(RowValues(*page)[0], "");
}

TEST_F(MemoryPageTest, HaswellBoardReadsTheSecondChannelWhenOnlyItHoldsMemory) {
  UseBoard(25, [](Tamber_Sim::BoardDescription&) {}, [](Tamber_Sim::Machine& m) {
    Tamber_Sim::SmbiosTableBuilder tables;
    tables.AddBaseboard("Orlo", "823-ZB-Zq29", "1.0");
    for (int slot = 0; slot < 4; ++slot) {
      Tamber_Sim::SmbiosTableBuilder::MemoryDevice device;
      device.memory_type = 0x18;
      // Only slot 3 holds a 4096 module, which gives "Single" and "4 GBytes".
      device.size = slot == 3 ? 4096 : 0;
      tables.AddMemoryDevice(device);
    }
    tables.AddEnd();
    m.smbios() = tables.Build();
    Tamber_Sim::MchBarMemorySetup setup;
    Tamber_Sim::MchBarMemoryController& controller = Tamber_Sim::AttachMchBarMemory(m, setup);
    Tamber_Sim::DramTimings second;
    second.cl = 9;
    // Only channel 1 gets CL 9. Row 2 reading 9 clocks shows the page read the populated channel.
    controller.SetTimings(1, second);
  });
  auto page = MakePage<CMemory>();
  EXPECT_EQ(RowValues(*page)[2], "9 clocks");
  EXPECT_EQ(Texts(*page, 1301, 1303), (Strings{"DDR3", "Single", "4 GBytes"}));
}

TEST_F(MemoryPageTest, OlderHighEndBoardReadsItsRegistersAndShowsTheLastPopulatedChannel) {
  UseBoard(32, [](Tamber_Sim::BoardDescription&) {}, [](Tamber_Sim::Machine& m) {
    Tamber_Sim::OlderHedtMemorySetup setup;
    setup.populated = 0x5;  // channels 0 and 2
    Tamber_Sim::DramTimings timings;
    timings.cl = 9;
    timings.rcd = 10;
    timings.rp = 11;
    timings.ras = 28;
    setup.timings = timings;
    Tamber_Sim::AttachOlderHedtMemory(m, setup);
    // Channel 2's timings (device 16, function 0) differ.
    timings.cl = 10;
    timings.rfc = 160;
    timings.command_rate = 2;
    // Channel 2 changes CL, tRFC and command rate. The shown 10, 160 and 2T come from it, while
    // tRCD 10, tRP 11 and tRAS 28 come from the shared timings.
    static_cast<Tamber_Sim::OlderHedtMemoryChannel*>(m.pci().Find(Tamber_Sim::PciAddress(255, 16, 0)))
        ->SetTimings(timings);
  });
  auto page = MakePage<CMemory>();
  // The clock chip runs at 100.0386 MHz: 100.0386 x 2 x 1.0 x 12 / 3.
  EXPECT_EQ(RowValues(*page), (Strings{"800.3 MHz", "1:12", "10 clocks", "10 clocks", "11 clocks", "28 clocks",
                                       "160 clocks", "2T", "", "", "", ""}));
  // Rows 8 to 11 keep the template's labels.
  EXPECT_EQ(RowLabels(*page)[11], "Row to Row Delay (tRRD)");
  EXPECT_EQ(Texts(*page, 1301, 1303), (Strings{"DDR3", "Dual", "32 GBytes"}));
}

TEST_F(MemoryPageTest, AnUnknownBoardShowsTypeSizeAndTheUncoreClockOnly) {
  // Board 36 has no table reader. Only SMBIOS size and the uncore clock in 1304 can be filled, and
  // 1304 only once the page is active.
  UseBoard(36);
  Refresh();
  auto page = MakePage<CMemory>();
  page->PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_ACTIVE);
  Tamber_UI::Testing::ProcessPostedMessages();
  // DDR4 modules: the SMBIOS reader names DDR3 only.
  EXPECT_EQ(General(*page)[0], "");
  EXPECT_EQ(General(*page)[1], "");
  EXPECT_EQ(General(*page)[2], "16 GBytes");
  EXPECT_NE(General(*page)[3], "");
  // The uncore clock text ends in " MHz".
  EXPECT_EQ(General(*page)[3].substr(General(*page)[3].size() - 4), " MHz");
  EXPECT_EQ(RowValues(*page), Strings(12, ""));
  EXPECT_EQ(RowLabels(*page)[2], "CAS# Latency (tCL)");
}

TEST_F(MemoryPageTest, TimerRunsWhileShown) {
  UseBoard(0);
  auto page = MakePage<CMemory>();
  using Timers = std::map<unsigned, unsigned>;
  // No timer runs and 1304 stays empty until activation. Activation starts timer 1 at 1000 ms and
  // fills 1304; deactivation stops the timer.
  EXPECT_TRUE(Tamber_UI::Testing::RunningTimers(*page).empty());
  EXPECT_EQ(page->GetDlgItemText(1304), "");
  Refresh();
  page->PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_ACTIVE);
  Tamber_UI::Testing::ProcessPostedMessages();
  EXPECT_EQ(Tamber_UI::Testing::RunningTimers(*page), (Timers{{1, 1000}}));
  EXPECT_NE(page->GetDlgItemText(1304), "");
  page->PostMessage(Tamber_UI::WM_ACTIVATE, Tamber_UI::WA_INACTIVE);
  Tamber_UI::Testing::ProcessPostedMessages();
  EXPECT_TRUE(Tamber_UI::Testing::RunningTimers(*page).empty());
}

TEST_F(MemoryPageTest, GeneralValuesAreBlueTheTableIsNot) {
  UseBoard(0);
  auto page = MakePage<CMemory>();
  // General values are drawn in blue; the table's labels and values use the default colour.
  for (int id : {1301, 1302, 1303, 1304})
    EXPECT_EQ(page->GetDlgItem(id).QueryCtlColor().text_color, Tamber_UI::RGB(0, 0, 255)) << id;
  for (int id : {1305, 1306, 1327, 1328}) EXPECT_EQ(page->GetDlgItem(id).QueryCtlColor().text_color, std::nullopt) << id;
}

TEST_F(MemoryPageTest, PhysicalFieldsAreMaskedBeforeTheyAreShifted) {
  UseBoard(36);
  // The same dword feeds each case. For example, mask 0x1FF0000 keeps 0x00AD0000, which shifted
  // right by 16 gives 0xAD, and mask 0x3E0 keeps 0x2E0, which shifted by 5 gives 0x17.
  machine().memory().Poke32(0x1000, 0xDEADBEEF);
  struct Case {
    uint32_t shift, mask, value;
  };
  const Case cases[] = {
      {30, 0xC0000000u, 3}, {0, 0x1F, 0x0F}, {5, 0x3E0, 0x17}, {16, 0x1FF0000, 0xAD}, {0, 0xFFFFFFFFu, 0xDEADBEEF},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadPhysicalDwordField(0x1000, c.shift, c.mask), c.value) << c.shift;
  // A failed memory read gives 0, and so does any read once the driver is closed.
  machine().faults().FailMemoryRead(0x1000);
  EXPECT_EQ(ReadPhysicalDwordField(0x1000, 0, 0xFF), 0u);
  Ring0::Close(false);
  EXPECT_EQ(ReadPhysicalDwordField(0x2000, 0, 0xFF), 0u);
}

}  // namespace
}  // namespace Tamber_App_Testing
