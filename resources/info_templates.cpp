// The CPU, Mainboard and Memory pages (templates 201, 202 and 203): child
// dialogs of 265 x 213 dialog units shown in the main dialog's tab control.
// Labels are right-aligned statics; value fields are sunken, centred
// statics.

#include <string>

#include "resources/builtin_templates.h"

namespace Tamber_Resources {
namespace {

// The common base of the three info pages: id, a 265 x 213 size and child style, with an empty
// control list that each page then assigns.
DialogTemplate InfoPageTemplate(int id) {
  DialogTemplate t;
  t.id = id;
  t.cx = 265;
  t.cy = 213;
  t.style = kChild;
  return t;
}

// A label ending two units before the field it names (x + cx), one unit
// below the field's top.
ControlTemplate Label(const char* text, int x, int y, int cx, uint32_t flags = 0) {
  // Every label has height 8 and id IDC_STATIC, so Find cannot tell labels apart. Extra flags are
  // ORed onto right alignment; the Rated FSB label passes kDisabled this way.
  return {IDC_STATIC, ControlKind::Static, text, x, y, cx, 8, kRightAligned | flags};
}

// The text starts empty for the page to fill. The default height of 10 is two units taller than a
// label, so a label placed one unit lower sits centred on its field.
ControlTemplate Value(int id, int x, int y, int cx, int cy = 10) {
  return {id, ControlKind::Static, "", x, y, cx, cy, kSunken | kCentred};
}

}  // namespace

// The groups stack inside the 213-unit height: Processor from 0 to 123, Clocks and Cache side by
// side from 124 to 185, and the selection strip from 185 to 209. The field ids run from 1101 to
// 1130, with 1190 for Rated FSB out of sequence.
DialogTemplate CpuPageTemplate() {
  DialogTemplate t = InfoPageTemplate(201);
  // Assigning the list replaces the base's empty vector. Controls keep the order in which they are
  // listed here.
  t.controls = {
      {IDC_STATIC, ControlKind::GroupBox, "Processor", 4, 0, 257, 123},
      Label("Name", 6, 12, 46),
      Value(1101, 54, 11, 138),
      {1116, ControlKind::Picture, "", 195, 11, 15, 13},
      Label("Code Name", 6, 23, 46),
      Value(1102, 54, 22, 72),
      Label("Max TDP", 128, 23, 31),
      Value(1103, 161, 22, 31),
      Label("Package", 6, 34, 46),
      Value(1104, 54, 33, 138),
      Label("Technology", 6, 45, 46),
      Value(1105, 54, 44, 38),
      Label("Core Voltage", 94, 45, 50),
      Value(1106, 146, 44, 46),
      Label("TjMax", 6, 57, 46),
      Value(1107, 54, 56, 38),
      Label("Version", 6, 68, 46),
      Value(1108, 54, 67, 201),
      Label("Family", 6, 79, 46),
      Value(1109, 54, 78, 35),
      Label("Model", 91, 79, 43),
      Value(1110, 136, 78, 35),
      Label("Stepping", 173, 79, 45),
      Value(1111, 220, 78, 35),
      Label("Ext. Family", 6, 90, 46),
      Value(1112, 54, 89, 35),
      Label("Ext. Model", 91, 90, 43),
      Value(1113, 136, 89, 35),
      Label("Revision", 173, 90, 45),
      Value(1114, 220, 89, 35),
      Label("Instructions", 6, 101, 46),
      {1115, ControlKind::Static, "Static", 54, 100, 201, 20, kSunken | kCentred | kStaticEdge},

      {IDC_STATIC, ControlKind::GroupBox, "Clocks", 4, 124, 117, 61},
      Label("Core Speed", 6, 137, 46),
      Value(1117, 54, 136, 63),
      Label("Multiplier", 6, 148, 46),
      Value(1118, 54, 147, 63),
      Label("Bus Speed", 6, 159, 46),
      Value(1119, 54, 158, 63),
      Label("Rated FSB", 6, 170, 46, kDisabled),
      Value(1190, 54, 169, 63),

      {IDC_STATIC, ControlKind::GroupBox, "Cache", 123, 124, 138, 61},
      Label("L1 Data", 125, 137, 32),
      Value(1120, 159, 136, 63),
      Value(1121, 224, 136, 34),
      Label("L1 Inst.", 125, 148, 32),
      Value(1122, 159, 147, 63),
      Value(1123, 224, 147, 34),
      Label("Level 2", 125, 159, 32),
      Value(1124, 159, 158, 63),
      Value(1125, 224, 158, 34),
      Label("Level 3", 125, 170, 32),
      Value(1126, 159, 169, 63),
      Value(1127, 224, 169, 34),

      {IDC_STATIC, ControlKind::GroupBox, "", 4, 185, 257, 24},
      Label("Selection", 6, 195, 48),
      {1128, ControlKind::ComboBox, "", 56, 193, 73, 80, kDisabled},
      Label("Cores", 131, 195, 38),
      Value(1129, 171, 193, 21),
      Label("Threads", 194, 195, 36),
      Value(1130, 232, 193, 21),
  };
  return t;
}

// Rows are 11 units apart inside 245-wide groups at x 9. The controls with ids 1052 and 1089 are
// built directly rather than through Label, so they keep their own ids. Find works per template,
// so 1052 matching IDC_PROCESSOR_LIST in the main dialog causes no clash.
DialogTemplate MainboardPageTemplate() {
  DialogTemplate t = InfoPageTemplate(202);
  t.controls = {
      {IDC_STATIC, ControlKind::GroupBox, "Motherboard", 9, 0, 245, 71},
      Label("Manufacturer", 11, 12, 53),
      Value(1201, 66, 11, 180),
      Label("Model", 11, 23, 53),
      Value(1202, 66, 22, 118),
      Value(1203, 186, 22, 60),
      Label("Chipset", 11, 34, 53),
      Value(1204, 66, 33, 50),
      Value(1205, 118, 33, 80),
      Label("Rev.", 200, 34, 18),
      Value(1206, 220, 33, 26),
      Label("Southbridge", 11, 45, 53),
      Value(1207, 66, 44, 50),
      Value(1208, 118, 44, 80),
      Label("Rev.", 200, 45, 18),
      Value(1209, 220, 44, 26),
      // The Super I/O row: this page leaves it empty.
      {1052, ControlKind::Static, "LPCIO", 11, 56, 53, 8, kRightAligned},
      Value(1180, 66, 55, 180),

      {IDC_STATIC, ControlKind::GroupBox, "BIOS", 9, 73, 245, 48},
      Label("Brand", 11, 85, 53),
      Value(1210, 66, 84, 180),
      Label("Version", 11, 96, 53),
      Value(1211, 66, 95, 180),
      Label("Date", 11, 107, 53),
      Value(1212, 66, 106, 180),

      {IDC_STATIC, ControlKind::GroupBox, "Graphic Interface", 9, 123, 245, 59},
      Label("Version", 11, 135, 53),
      Value(1213, 66, 134, 180),
      Label("Transfer Rate", 11, 146, 53),
      Value(1214, 66, 145, 50),
      Label("Max. Supported", 118, 146, 66),
      Value(1215, 186, 145, 60),
      // Left empty by this page, like the LPCIO row.
      {1089, ControlKind::Static, "Side Band Addressing", 11, 157, 173, 8, kRightAligned},
      {IDC_STATIC, ControlKind::Static, "", 186, 156, 60, 10, kSunken | kCentred},
  };
  return t;
}

// The General group holds two columns of two fields. The Timings group below it is filled by the
// loop from the kRows names.
DialogTemplate MemoryPageTemplate() {
  DialogTemplate t = InfoPageTemplate(203);
  t.controls = {
      {IDC_STATIC, ControlKind::GroupBox, "General", 9, 0, 245, 38},
      Label("Type", 13, 12, 31),
      Value(1301, 46, 11, 67),
      Label("Size", 13, 23, 31),
      Value(1303, 46, 22, 67),
      Label("Channels #", 115, 12, 71),
      Value(1302, 188, 11, 57),
      Label("NB Frequency", 115, 23, 71),
      Value(1304, 188, 22, 57),
      {IDC_STATIC, ControlKind::GroupBox, "Timings", 9, 39, 212, 148},
  };
  // Static storage keeps these pointers valid after the function returns, since the templates hold
  // only the pointers' text.
  static const char* const kRows[] = {
      "DRAM Frequency",
      "FSB:DRAM",
      "CAS# Latency (tCL)",
      "RAS# to CAS# Delay (tRCD)",
      "RAS# Precharge (tRP)",
      "Cycle Time (tRAS)",
      "Refresh Cmd Delay (tRFC)",
      "Command Rate (CR)",
      "Four Activate Window (tFAW)",
      "Write Recovery Time (tWR)",
      "CAS# Write Latency (tCWL / tWCL)",
      "Row to Row Delay (tRRD)",
  };
  // The bound 12 must match the number of kRows entries. Ids interleave, with label 1305 + 2r and
  // value 1306 + 2r. For example, r = 11 gives label 1327 at y 171 and value 1328 at y 170, so the
  // value's bottom at 180 falls inside the Timings group, which ends at 187.
  for (int r = 0; r < 12; ++r) {
    // The label spans x 17 to 141 and the value starts at 151. Each value is one unit above its
    // label, as on the other pages.
    t.controls.push_back({1305 + 2 * r, ControlKind::Static, kRows[r], 17, 50 + 11 * r, 124, 9, kRightAligned});
    t.controls.push_back(Value(1306 + 2 * r, 151, 49 + 11 * r, 57));
  }
  return t;
}

}  // namespace Tamber_Resources
