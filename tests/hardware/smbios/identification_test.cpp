// Board identification from the baseboard strings.
#include "hardware/smbios/identification.h"

#include <gtest/gtest.h>

#include <string>

namespace Tamber_Hardware {
namespace {

// Two lookups are checked against tables of expected codes: GetModel over baseboard product texts
// and GetManufacturer over maker texts; each failing row prints its own input after EXPECT_EQ.
TEST(IdentificationTest, MapsBaseboardTextsToCodes) {
  struct ModelCase {
    std::string product;
    BoardModel model;
  };
  // Codes are not in list order ("810-ZB-Zq07" gives 13, "811-ZB-Zq09" gives 11), and some codes
  // come from two texts (7 from "806-ZB-Zq13" and "X299 Vexa"), so each row is checked on its own;
  // 36 is what every unmatched row here yields, the empty text and a trailing space included.
  const ModelCase models[] = {
      {"Z390 Vexa", 0},     {"Z390 Holm", 1},      {"801-ZB-Zq14", 2},   {"802-ZB-Zq18", 3},
      {"803-ZB-Zq17", 4},   {"804-ZB-Zq16", 5},    {"805-ZB-Zq15", 6},   {"806-ZB-Zq13", 7},
      {"X299 Vexa", 7},     {"807-ZB-Zq12", 8},    {"X299 Holm K", 8},   {"808-ZB-Zq11", 9},
      {"X299 Nimra 2", 9},  {"809-ZB-Zq10", 10},   {"X299 Nimra", 10},   {"810-ZB-Zq07", 13},
      {"811-ZB-Zq09", 11},  {"812-ZB-Zq08", 12},   {"813-ZB-Zq06", 14},  {"814-ZB-Zq05", 15},
      {"815-ZB-Zq04", 16},  {"816-ZB-Zq03", 17},   {"817-ZB-Zq33", 18},  {"818-ZB-Zq02", 19},
      {"819-ZB-Zq32", 20},  {"820-ZB-Zq01", 21},   {"821-ZB-Zq31", 22},  {"822-ZB-Zq30", 26},
      {"823-ZB-Zq29", 25},  {"824-ZB-Zq28", 24},   {"825-ZB-Zq27", 23},  {"826-ZB-Zq26", 29},
      {"827-ZB-Zq25", 28},  {"828-ZB-Zq24", 27},   {"SHARKBAY", 35},     {"829-ZB-Zq23", 31},
      {"830-ZB-Zq23", 30},  {"831-ZB-Zq22", 34},   {"832-ZB-Zq21", 33},  {"833-ZB-Zq20", 32},
      // Case is ignored for A to Z only, and the whole text must match.
      {"sharkbay", 35},     {"x299 nIMRA 2", 9},   {"SHARKBAY ", 36},    {"X299 Nimra 3", 36},
      {"SHARKBAY\xC3\xBF", 36},  {"", 36},         {"Z390", 36},
  };
  for (const ModelCase& c : models) EXPECT_EQ(Identification::GetModel(c.product), c.model) << c.product;

  struct MakerCase {
    std::string manufacturer;
    Manufacturer code;
  };
  // Only the listed spellings map to a maker; "intel", "INTEL", "orlo" and "Vos " all fall to
  // kManufacturerOther even though "INTEL Corporation" maps to Intel, so neither case folding nor
  // trimming is applied here.
  const MakerCase makers[] = {
      {"Vos", kManufacturerVos},
      {"Orlo", kManufacturerOrlo},
      {"Orlo INTERNATIONAL CO.,LTD", kManufacturerOrlo},
      {"Orlo Corp.", kManufacturerOrlo},
      {"Intel", kManufacturerIntel},
      {"Intel Corp.", kManufacturerIntel},
      {"Intel Corporation", kManufacturerIntel},
      {"INTEL Corporation", kManufacturerIntel},
      {"intel", kManufacturerOther},
      {"INTEL", kManufacturerOther},
      {"orlo", kManufacturerOther},
      {"Vos ", kManufacturerOther},
      {"", kManufacturerOther},
  };
  for (const MakerCase& c : makers)
    EXPECT_EQ(Identification::GetManufacturer(c.manufacturer), c.code) << c.manufacturer;
}

}  // namespace
}  // namespace Tamber_Hardware
