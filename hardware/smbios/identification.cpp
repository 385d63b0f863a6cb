/*
 * Turns SMBIOS manufacturer and product texts into codes by scanning two fixed tables in order and
 * returning the first match. Manufacturer names must match exactly, letter case included. Board
 * keys match ignoring ASCII letter case. Neither lookup trims spaces, so " Intel" gives
 * kManufacturerOther.
 */
#include "hardware/smbios/identification.h"

#include <array>

#include "common/text.h"

namespace Tamber_Hardware {
namespace {

struct ManufacturerName {
  std::string_view text;
  Manufacturer code;
};

// Each spelling is its own entry because the comparison is exact: "intel corp." matches none of
// them.
constexpr std::array<ManufacturerName, 8> kManufacturers = {{
    {"Orlo", kManufacturerOrlo},
    {"Orlo INTERNATIONAL CO.,LTD", kManufacturerOrlo},
    {"Orlo Corp.", kManufacturerOrlo},
    {"Vos", kManufacturerVos},
    {"Intel", kManufacturerIntel},
    {"Intel Corp.", kManufacturerIntel},
    {"Intel Corporation", kManufacturerIntel},
    {"INTEL Corporation", kManufacturerIntel},
}};

struct BoardKey {
  BoardModel code;
  std::string_view key;
};

// Searched in this order; several keys lead to one board.
constexpr std::array<BoardKey, 40> kBoards = {{
    {0, "Z390 Vexa"},     {1, "Z390 Holm"},     {2, "801-ZB-Zq14"},   {3, "802-ZB-Zq18"},
    {4, "803-ZB-Zq17"},   {5, "804-ZB-Zq16"},   {6, "805-ZB-Zq15"},   {7, "806-ZB-Zq13"},
    {7, "X299 Vexa"},     {8, "807-ZB-Zq12"},   {8, "X299 Holm K"},   {9, "808-ZB-Zq11"},
    {9, "X299 Nimra 2"},  {10, "809-ZB-Zq10"},  {10, "X299 Nimra"},   {13, "810-ZB-Zq07"},
    {11, "811-ZB-Zq09"},  {12, "812-ZB-Zq08"},  {14, "813-ZB-Zq06"},  {15, "814-ZB-Zq05"},
    {16, "815-ZB-Zq04"},  {17, "816-ZB-Zq03"},  {18, "817-ZB-Zq33"},  {19, "818-ZB-Zq02"},
    {20, "819-ZB-Zq32"},  {21, "820-ZB-Zq01"},  {22, "821-ZB-Zq31"},  {26, "822-ZB-Zq30"},
    {25, "823-ZB-Zq29"},  {24, "824-ZB-Zq28"},  {23, "825-ZB-Zq27"},  {29, "826-ZB-Zq26"},
    {28, "827-ZB-Zq25"},  {27, "828-ZB-Zq24"},  {35, "SHARKBAY"},     {31, "829-ZB-Zq23"},
    {30, "830-ZB-Zq23"},  {34, "831-ZB-Zq22"},  {33, "832-ZB-Zq21"},  {32, "833-ZB-Zq20"},
}};

}  // namespace

// A linear scan where the first equal text wins; anything unlisted, the empty text included, gives
// kManufacturerOther.
Manufacturer Identification::GetManufacturer(std::string_view manufacturer) {
  for (const ManufacturerName& name : kManufacturers)
    if (manufacturer == name.text) return name.code;
  return kManufacturerOther;
}

BoardModel Identification::GetModel(std::string_view product) {
  // The product is lowered once and each key on every comparison, so "z390 vexa" gives code 0.
  const std::string folded = Tamber::Text::AsciiLower(product);
  for (const BoardKey& board : kBoards)
    if (folded == Tamber::Text::AsciiLower(board.key)) return board.code;
  // Reached when no key matches, which includes an empty product text.
  return kBoardNotRecognised;
}

}  // namespace Tamber_Hardware
