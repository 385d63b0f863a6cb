// The Monitoring page (204) and the Overclocking page (206).

#include <string>

#include "resources/builtin_templates.h"

namespace Tamber_Resources {
namespace {

// A monitoring row: a left-aligned label of 78 x 9 and, one unit higher, a
// sunken centred value of 32 x 10, both hidden until the page fills them.
void AddMonitoringRow(std::vector<ControlTemplate>& controls, int label_id, const std::string& text, int x, int y) {
  // The label keeps label_id, and its value takes label_id + 1, so callers step ids by 2 per row.
  controls.push_back({label_id, ControlKind::Static, text, x, y, 78, 9, kHidden});
  // x + 83 puts the value five units past the end of the 78-wide label.
  controls.push_back({label_id + 1, ControlKind::Static, "", x + 83, y - 1, 32, 10, kHidden | kSunken | kCentred});
}

// Rows at x 11 and x 136 split the 256-wide groups into two columns of 11-unit rows.
constexpr int kLeftColumn = 11;
constexpr int kRightColumn = 136;
constexpr int kRowPitch = 11;

}  // namespace

// A 265 x 346 page, taller than the info pages. It holds four stacked groups whose controls all
// start hidden.
DialogTemplate MonitoringPageTemplate() {
  DialogTemplate t;
  t.id = 204;
  t.cx = 265;
  t.cy = 346;
  t.style = kChild;
  auto& c = t.controls;

  c.push_back({IDC_STATIC, ControlKind::GroupBox, "Voltages", 4, 1, 256, 90});
  // Rows 0 to 6 fill the left column and rows 7 to 13 the right, both at y 12 + 11(r % 7). Ids run
  // from 1401 to 1428.
  for (int r = 0; r < 14; ++r) {
    const int x = r < 7 ? kLeftColumn : kRightColumn;
    AddMonitoringRow(c, 1401 + 2 * r, "Voltage " + std::to_string(r + 1), x, 12 + kRowPitch * (r % 7));
  }

  c.push_back({IDC_STATIC, ControlKind::GroupBox, "Temperatures", 4, 92, 256, 145});
  // The five temperatures take the left column from y 103 to 147, with ids 1441 to 1450.
  for (int r = 0; r < 5; ++r)
    AddMonitoringRow(c, 1441 + 2 * r, "Temp " + std::to_string(r + 1), kLeftColumn, 103 + kRowPitch * r);
  // The first 12 cores go beside the temperatures in the right column. The other 7 continue the
  // left column from y 158, just below Temp 5. For example, r = 12 is placed left at y 158 with
  // ids 1475 and 1476, and r = 18 at y 224 with ids 1487 and 1488.
  for (int r = 0; r < 19; ++r) {
    const bool right = r < 12;
    const int y = right ? 103 + kRowPitch * r : 158 + kRowPitch * (r - 12);
    AddMonitoringRow(c, 1451 + 2 * r, "CPU core#" + std::to_string(r + 1), right ? kRightColumn : kLeftColumn,
                     y);
  }

  c.push_back({IDC_STATIC, ControlKind::GroupBox, "Fans", 4, 238, 256, 59});
  for (int r = 0; r < 8; ++r) {
    const int x = r < 4 ? kLeftColumn : kRightColumn;
    // Fans 1 to 4 sit left and 5 to 8 right, at y 249 + 11(r % 4), with ids 1501 to 1516.
    AddMonitoringRow(c, 1501 + 2 * r, "Fan " + std::to_string(r + 1), x, 249 + kRowPitch * (r % 4));
  }

  // Left from a board-controller build: never shown or filled.
  c.push_back({IDC_STATIC, ControlKind::GroupBox, "UsbToSpi", 4, 298, 256, 45, kHidden});
  const char* const spi_labels[] = {"MCU Version : ", "Test Mode : ", "ERROR code : "};
  for (int r = 0; r < 3; ++r) {
    const int y = 309 + kRowPitch * r;
    c.push_back({IDC_STATIC, ControlKind::Static, spi_labels[r], kLeftColumn, y, 78, 9, kHidden});
    // x 94 is kLeftColumn + 83, as in AddMonitoringRow, but the labels keep IDC_STATIC and only
    // the values carry ids 1525 to 1527.
    c.push_back({1525 + r, ControlKind::Static, "", 94, y - 1, 32, 10, kHidden | kSunken | kCentred});
  }
  return t;
}

}  // namespace Tamber_Resources

namespace Tamber_Resources {

// This page has the same 265 x 346 frame as Monitoring. Its ids follow fixed offsets: each
// slider's "<" button is slider id + 50 and its ">" button slider id + 100. For example, slider
// 1791 sits between 1841 and 1891, and core slider 1801 between 1851 and 1901.
DialogTemplate OverclockingPageTemplate() {
  DialogTemplate t;
  t.id = 206;
  t.cx = 265;
  t.cy = 346;
  t.style = kChild;
  auto& c = t.controls;

  // Clocks: the current readings and the selection, one column per clock.
  c.push_back({IDC_STATIC, ControlKind::GroupBox, "Clocks Control", 4, 1, 256, 78});
  const char* const columns[] = {"CPU", "BCLK", "RAM", "PCIE"};
  for (int k = 0; k < 4; ++k) {
    // The columns start at x 62, 111, 160 and 209, each 45 wide with a 4-unit gap.
    const int x = 62 + 49 * k;
    c.push_back({1701 + k, ControlKind::Static, columns[k], x, 12, 45, 9, kCentred});
  }
  c.push_back({IDC_STATIC, ControlKind::Static, "Current", 10, 24, 48, 9});
  c.push_back({IDC_STATIC, ControlKind::Static, "Selection", 10, 37, 48, 9});
  for (int k = 0; k < 4; ++k) {
    const int x = 62 + 49 * k;
    // The current reading takes 1705 + 2k and the selection 1706 + 2k, so ids 1705 to 1712
    // alternate current and selection.
    c.push_back({1705 + 2 * k, ControlKind::Static, "", x, 23, 45, 10, kSunken | kCentred});
    c.push_back({1706 + 2 * k, ControlKind::Static, "", x, 36, 45, 10, kSunken | kCentred});
  }
  c.push_back({IDC_STATIC, ControlKind::Static, "BCLK", 10, 52, 28, 9});
  c.push_back({1841, ControlKind::PushButton, "<", 40, 50, 12, 12});
  c.push_back({1791, ControlKind::Slider, "", 54, 50, 188, 14, kValueTips});
  c.push_back({1891, ControlKind::PushButton, ">", 244, 50, 12, 12});
  c.push_back({IDC_STATIC, ControlKind::Static, "PCI-E", 10, 66, 28, 9, kHidden});
  c.push_back({1842, ControlKind::PushButton, "<", 40, 64, 12, 12, kHidden});
  c.push_back({1792, ControlKind::Slider, "", 54, 64, 188, 14, kHidden});
  c.push_back({1892, ControlKind::PushButton, ">", 244, 64, 12, 12, kHidden});

  // One row per core, and the ring (mesh) row after the last core.
  c.push_back({IDC_STATIC, ControlKind::GroupBox, "Turbo Mode Control", 4, 82, 256, 222});
  // There are 19 rows 11 units apart. The last, i = 18, starts at y 291 and ends at 301, inside
  // the Turbo group's span of 82 to 304. Its label is 1721 + i, its reading 1751 + i and its
  // slider 1801 + i.
  for (int i = 0; i < 19; ++i) {
    const int y = 93 + 11 * i;
    c.push_back({1721 + i, ControlKind::Static, "Core" + std::to_string(i + 1), 10, y + 1, 28, 9});
    c.push_back({1751 + i, ControlKind::Static, "", 40, y, 24, 10, kSunken | kCentred});
    c.push_back({1851 + i, ControlKind::PushButton, "<", 68, y, 12, 10});
    c.push_back({1801 + i, ControlKind::Slider, "", 82, y, 160, 10});
    c.push_back({1901 + i, ControlKind::PushButton, ">", 244, y, 12, 10});
  }

  // The Control group sits below Turbo, from 306 to 342, within the page height of 346.
  c.push_back({IDC_STATIC, ControlKind::GroupBox, "Control", 4, 306, 256, 36});
  c.push_back({1941, ControlKind::CheckBox, "Turbo Mode", 12, 320, 70, 10, kDisabled});
  c.push_back({1942, ControlKind::PushButton, "Restore", 118, 318, 60, 14});
  c.push_back({1943, ControlKind::PushButton, "Apply Selection", 186, 318, 68, 14});
  return t;
}

}  // namespace Tamber_Resources
