// The graphics link scan over simulated PCI functions.
#include <gtest/gtest.h>

#include "board/mainboard/graphics_link.h"
#include "hardware/driver/ring0.h"
#include "sim/boards/board_pci.h"
#include "tests/support/simulated_machine.h"

namespace Tamber_Hardware_Mainboard {
namespace {

using Tamber_Sim::AddCapability;
using Tamber_Sim::AddDisplayController;
using Tamber_Sim::AddPciBridge;
using Tamber_Sim::AddPciExpressCapability;
using Tamber_Sim::PciAddress;

class GraphicsLinkTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    // The driver is reopened in every SetUp, which the per-case TearDown/SetUp below depends on.
    ASSERT_TRUE(Ring0::Open());
  }
  Tamber_Sim::PciSpace& pci() { return machine().pci(); }
};

TEST_F(GraphicsLinkTest, ABridgedCardAtDevice1WinsOverTheIntegratedGraphics) {
  // Bridge 0:1.0 leads to bus 1, where the card's PCI-Express capability at 0x60 has a maximum
  // width of 16 and a current width of 8. The integrated graphics at 0:2.0 reports 4/4 and must
  // lose to it.
  AddPciBridge(pci(), 0, 1, 0, 1);
  AddPciExpressCapability(AddDisplayController(pci(), 1, 0, 0, 0x10DE, 0x1E87), 0x60, 16, 8);
  AddPciExpressCapability(AddDisplayController(pci(), 0, 2, 0, 0x8086, 0x3E92), 0xA0, 4, 4);
  const GraphicsLink link = ScanGraphicsLink();
  EXPECT_EQ(link.current, 8);
  EXPECT_EQ(link.maximum, 16);
}

TEST_F(GraphicsLinkTest, ACapabilityPointerOf0IsAnEmptyList) {
  // The integrated graphics has no list; a walk that started at the header
  // anyway would take the vendor id 0x8086 for capability 0x86 pointing to
  // 0x80, where a PCI-Express capability sits unlinked.
  Tamber_Sim::PciFunction& igpu = AddDisplayController(pci(), 0, 2, 0, 0x8086, 0x3E92);
  // Capability id 0x10 at 0x80 with width 16 in its link capability (0x0C) and link status (0x12)
  // would give 16/16. Only a walk that ignored the zero pointer could reach it, so the expected
  // result is 0/0.
  igpu.Set8(0x80, 0x10);
  igpu.Set32(0x80 + 0x0C, 16 << 4);
  igpu.Set16(0x80 + 0x12, 16 << 4);
  const GraphicsLink link = ScanGraphicsLink();
  EXPECT_EQ(link.current, 0);
  EXPECT_EQ(link.maximum, 0);
}

TEST_F(GraphicsLinkTest, TheWalkFollowsTheListAndEndsOnLoopsOddPointersAndFailedReads) {
  struct Case {
    const char* name;
    void (*build)(Tamber_Sim::PciFunction&);
    uint8_t current, maximum;
  };
  const Case cases[] = {
      {"behind two other capabilities",
       [](Tamber_Sim::PciFunction& f) {
         // The PCI-Express capability is third in the list, at 0x70, and is still found, giving
         // current 4 and maximum 16.
         AddCapability(f, 0x40, 0x01);
         AddCapability(f, 0x50, 0x05);
         AddPciExpressCapability(f, 0x70, 16, 4);
       },
       4, 16},
      {"a list that loops on itself",
       [](Tamber_Sim::PciFunction& f) {
         AddCapability(f, 0x40, 0x01);
         // The next pointer of 0x40 points back to 0x40, and the walk must end rather than loop.
         f.Set8(0x41, 0x40);
       },
       0, 0},
      {"an odd pointer",
       [](Tamber_Sim::PciFunction& f) {
         AddCapability(f, 0x40, 0x01);
         // Pointer 0x61 is odd, so the walk stops even though 0x60 holds the PCI-Express id.
         f.Set8(0x41, 0x61);
         f.Set8(0x60, 0x10);
       },
       0, 0},
      {"link registers not aligned",
       [](Tamber_Sim::PciFunction& f) { AddPciExpressCapability(f, 0x62, 16, 8); }, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case restarts the fixture so that it builds its display on a fresh PCI space.
    TearDown();
    SetUp();
    c.build(AddDisplayController(pci(), 1, 0, 0, 0x10DE, 0x1E87));
    GraphicsLink link;
    // FindGraphicsLink is expected to return true for bus 1 in every case, even when both widths
    // stay 0.
    EXPECT_TRUE(FindGraphicsLink(1, link)) << c.name;
    EXPECT_EQ(link.current, c.current) << c.name;
    EXPECT_EQ(link.maximum, c.maximum) << c.name;
  }
}

TEST_F(GraphicsLinkTest, AFailedLinkStatusReadLeavesTheWidths) {
  AddPciExpressCapability(AddDisplayController(pci(), 1, 0, 0, 0x10DE, 0x1E87), 0x60, 16, 8);
  machine().faults().FailPciRead(PciAddress(1, 0, 0), 0x60 + 0x12);
  // The link starts at 3/5, and a failed link-status read must leave both widths untouched, the
  // maximum included.
  GraphicsLink link{3, 5};
  EXPECT_TRUE(FindGraphicsLink(1, link));
  EXPECT_EQ(link.current, 3);
  EXPECT_EQ(link.maximum, 5);
}

TEST_F(GraphicsLinkTest, ABridgeLeadingBackIsNotFollowedAndLaterBusesAreStillScanned) {
  // Neither this bridge nor the one to bus 2 is followed, yet the display on bus 4 must still be
  // found by scanning later buses.
  AddPciBridge(pci(), 0, 1, 0, 0);  // unconfigured: secondary bus 0
  AddPciBridge(pci(), 3, 0, 0, 2);  // leads down-numbered
  AddPciExpressCapability(AddDisplayController(pci(), 4, 0, 0, 0x1002, 0x687F), 0x50, 16, 16);
  const GraphicsLink link = ScanGraphicsLink();
  EXPECT_EQ(link.current, 16);
  EXPECT_EQ(link.maximum, 16);
}

TEST_F(GraphicsLinkTest, NoDisplayAnywhereLeavesBothWidthsAt0) {
  // A bridge with nothing behind it leaves the result at 0/0.
  AddPciBridge(pci(), 0, 1, 0, 1);
  const GraphicsLink link = ScanGraphicsLink();
  EXPECT_EQ(link.current, 0);
  EXPECT_EQ(link.maximum, 0);
}

}  // namespace
}  // namespace Tamber_Hardware_Mainboard
