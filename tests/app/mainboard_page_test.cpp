// The Mainboard page on simulated boards.

#include <gtest/gtest.h>

#include "app/mainboard_page.h"
#include "sim/boards/board_pci.h"
#include "sim/smbios/table_builder.h"
#include "tests/app/page_fixture.h"

namespace Tamber_App_Testing {
namespace {

using Strings = std::vector<std::string>;
using Tamber_Sim::PciAddress;

// Adds nothing to PageTest. Each test installs board 0 through UseBoard, optionally changed on the
// machine before the model opens.
class MainboardPageTest : public PageTest {};

TEST_F(MainboardPageTest, ShowsTheBoardTheChipsetAndTheGraphicsLink) {
  // Before the model opens, the class and revision of device 31 on bus 0 are set, so the page
  // reads those values.
  UseBoard(0, [](Tamber_Sim::BoardDescription&) {},
           [](Tamber_Sim::Machine& m) { m.pci().Find(PciAddress(0, 31, 0))->SetClass(0x060100, 0x10); });
  auto page = MakePage<CMainboard>();
  // Fifteen controls, 1201 to 1215, in the order the page fills them; the last three are the
  // graphics link type and its two widths.
  EXPECT_EQ(Texts(*page, 1201, 1215),
            (Strings{"Orlo", "Z390 Vexa", "1.0", "Intel", "Coffee Lake", "07", "Intel", "Z390", "10", "Orlo Firmware",
                     "B10.1", "11/08/2018", "PCI-Express", "x16", "x16"}));
  // Rows this page does not fill.
  EXPECT_EQ(page->GetDlgItemText(1180), "");
  // Controls outside the filled range keep their template text.
  EXPECT_EQ(page->GetDlgItemText(1052), "LPCIO");
  EXPECT_EQ(page->GetDlgItemText(1089), "Side Band Addressing");
}

TEST_F(MainboardPageTest, ChipsetNamesByVendorAndDevice) {
  struct Case {
    uint16_t bridge_vendor, bridge_device;
    uint8_t bridge_revision;
    uint16_t hub_device;
    Strings texts;  // 1204 to 1209
  };
  // Vendor 0x8086 names the bridge and its code name. The unlisted hub device 0xA306 leaves the
  // hub name empty. Another bridge vendor gives no names, but the revision still shows as two hex
  // digits, as in "5A".
  const Case cases[] = {
      {0x8086, 0x3EC2, 0x07, 0xA2C9, {"Intel", "Coffee Lake", "07", "Intel", "Z390", "00"}},
      {0x8086, 0x591F, 0xA1, 0xA306, {"Intel", "Kaby Lake", "A1", "Intel", "", "00"}},
      // Another vendor: no names, the revision still shown.
      {0x1022, 0x1450, 0x5A, 0xA2C9, {"", "", "5A", "Intel", "Z390", "00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bridge_device);
    UseBoard(0, [](Tamber_Sim::BoardDescription&) {}, [&c](Tamber_Sim::Machine& m) {
      Tamber_Sim::PciFunction* bridge = m.pci().Find(PciAddress(0, 0, 0));
      bridge->SetVendorDevice(c.bridge_vendor, c.bridge_device);
      bridge->SetClass(0x060000, c.bridge_revision);
      m.pci().Find(PciAddress(0, 31, 0))->SetVendorDevice(0x8086, c.hub_device);
    });
    auto page = MakePage<CMainboard>();
    EXPECT_EQ(Texts(*page, 1204, 1209), c.texts);
    // The page goes before TearDown because it holds the profile. SetUp then gives the next case a
    // fresh machine.
    page.reset();
    TearDown();
    SetUp();
  }
}

TEST_F(MainboardPageTest, AFailedReadLeavesItsTextEmpty) {
  // The hub's vendor id does not read: its code name goes with the vendor
  // read last, the host bridge's.
  UseBoard(0, [](Tamber_Sim::BoardDescription&) {}, [](Tamber_Sim::Machine& m) {
    m.faults().FailPciRead(PciAddress(0, 31, 0), 0x00);
    m.faults().FailPciRead(PciAddress(0, 0, 0), 0x08);
  });
  auto page = MakePage<CMainboard>();
  // The revision and the hub vendor read nothing. The hub's name still comes from its device id.
  EXPECT_EQ(Texts(*page, 1204, 1209), (Strings{"Intel", "Coffee Lake", "", "", "Z390", "00"}));
}

TEST_F(MainboardPageTest, LinkWidthsOnlyWhenBothAreKnown) {
  struct Case {
    uint8_t current;
    Strings texts;  // 1213 to 1215
  };
  // A current width of 8 shows as x8 against x16. A width of 0 empties all three fields, the link
  // type as well.
  const Case cases[] = {{8, {"PCI-Express", "x8", "x16"}}, {0, {"", "", ""}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.current));
    UseBoard(0, [](Tamber_Sim::BoardDescription&) {},
             [&c](Tamber_Sim::Machine& m) { Tamber_Sim::InstallBoardGraphics(m, true, c.current); });
    auto page = MakePage<CMainboard>();
    EXPECT_EQ(Texts(*page, 1213, 1215), c.texts);
    page.reset();
    TearDown();
    SetUp();
  }
}

TEST_F(MainboardPageTest, TablesWithoutABaseboardLeaveItsRowsEmpty) {
  // Only a BIOS entry and the end marker, so the tables hold no baseboard.
  UseBoard(0, [](Tamber_Sim::BoardDescription&) {}, [](Tamber_Sim::Machine& m) {
    Tamber_Sim::SmbiosTableBuilder tables;
    tables.AddBios("Orlo Firmware", "B10.1", "11/08/2018");
    tables.AddEnd();
    m.smbios() = tables.Build();
  });
  auto page = MakePage<CMainboard>();
  EXPECT_EQ(Texts(*page, 1201, 1203), (Strings{"", "", ""}));
  EXPECT_EQ(Texts(*page, 1210, 1212), (Strings{"Orlo Firmware", "B10.1", "11/08/2018"}));
  EXPECT_EQ(page->GetDlgItemText(1204), "Intel");
}

TEST_F(MainboardPageTest, NothingFromTheDriverWhenItIsClosed) {
  UseBoard(0);
  // Closing the driver after the model opened empties every field read through PCI. The board name
  // in 1202 still shows.
  Ring0::Close(false);
  auto page = MakePage<CMainboard>();
  EXPECT_EQ(Texts(*page, 1204, 1209), (Strings{"", "", "", "", "", ""}));
  EXPECT_EQ(page->GetDlgItemText(1202), "Z390 Vexa");
}

}  // namespace
}  // namespace Tamber_App_Testing
