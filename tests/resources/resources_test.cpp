/*
 * Checks the built-in resources the dialogs are drawn from: dialog templates looked up by id in a
 * registry that RegisterDialogTemplate can add to or overwrite, a string table read with
 * LoadString, and bitmaps and an icon held as width, height and a pixel vector. Unknown ids give
 * null, or an empty string, and a template's Find looks up one of its controls by id in the same
 * way.
 */
#include "resources/resources.h"

#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "resources/resource_ids.h"

namespace Tamber_Resources {
namespace {

using Row = std::tuple<int, ControlKind, std::string, int, int, int, int, uint32_t, int>;

// Flattening each control into a tuple lets a whole layout be compared in one equality, with gtest
// printing both lists on a mismatch; order counts, so a reordered template fails too.
std::vector<Row> Rows(const DialogTemplate& t) {
  std::vector<Row> rows;
  for (const ControlTemplate& c : t.controls) rows.emplace_back(c.id, c.kind, c.text, c.x, c.y, c.cx, c.cy, c.flags, c.image);
  return rows;
}

TEST(DialogTemplates, MainDialogHasItsControlsWhereTheLayoutPutsThem) {
  const DialogTemplate* t = FindDialogTemplate(200);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->caption, "Orlo Tamber Tuning Utility");
  EXPECT_EQ(t->cx, 297);
  EXPECT_EQ(t->cy, 393);
  EXPECT_EQ(t->font_name, "MS Shell Dlg");
  EXPECT_EQ(t->font_points, 8);
  EXPECT_EQ(t->style, kCaption | kSystemMenu | kMinimizeBox | kAppWindow);
  // The hidden controls 1051 and 1052 come before 1005 here, and the comparison needs exactly this
  // order.
  const std::vector<Row> expected = {
      {1, ControlKind::PushButton, "Quit", 228, 372, 67, 14, 0, 0},
      {1001, ControlKind::Picture, "", 0, 0, 28, 227, kNotify, 300},
      {1002, ControlKind::Tab, "", 28, 0, 266, 368, 0, 0},
      {1003, ControlKind::PushButton, "Capture Screen (F5)", 28, 372, 80, 14, 0, 0},
      {1004, ControlKind::Static, "version 0.8.0", 155, 378, 68, 8, 0, 0},
      {1051, ControlKind::Static, "Processor Selection", 4, 374, 68, 8, kHidden, 0},
      {1052, ControlKind::ComboBox, "", 75, 372, 48, 60, kHidden, 0},
      {1005, ControlKind::Static, "", 28, 372, 80, 14, kHidden, 0},
  };
  EXPECT_EQ(Rows(*t), expected);
}

TEST(DialogTemplates, AboutDialogShowsIconVersionAndOk) {
  const DialogTemplate* t = FindDialogTemplate(100);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->caption, "About Tamber");
  EXPECT_EQ(t->cx, 170);
  EXPECT_EQ(t->cy, 62);
  ASSERT_EQ(t->controls.size(), 3u);
  EXPECT_EQ(t->controls[0].kind, ControlKind::Icon);
  EXPECT_EQ(t->controls[0].image, IDR_MAINFRAME);
  ASSERT_NE(t->Find(129), nullptr);
  EXPECT_EQ(t->Find(129)->kind, ControlKind::Static);
  ASSERT_NE(t->Find(1), nullptr);
  EXPECT_EQ(t->Find(1)->kind, ControlKind::PushButton);
  EXPECT_EQ(t->Find(1)->text, "OK");
  // Every control lies inside the dialog.
  for (const ControlTemplate& c : t->controls) {
    EXPECT_LE(c.x + c.cx, t->cx) << c.id;
    EXPECT_LE(c.y + c.cy, t->cy) << c.id;
  }
}

// Controls with IDC_STATIC are labels no code looks up, so several may share that id; every other
// id must occur only once in a template.
TEST(DialogTemplates, IdsAreUniqueExceptForUnaddressedLabels) {
  for (int id : {IDD_ABOUTBOX, IDD_MAIN}) {
    const DialogTemplate* t = FindDialogTemplate(id);
    ASSERT_NE(t, nullptr);
    std::set<int> seen;
    for (const ControlTemplate& c : t->controls) {
      if (c.id == IDC_STATIC) continue;
      EXPECT_TRUE(seen.insert(c.id).second) << "template " << id << " control " << c.id;
    }
  }
}

// The registry is shared by the whole test program, so 9876 has to stay an id no built-in template
// uses.
TEST(DialogTemplates, RegistryFindsAddsAndReplaces) {
  EXPECT_EQ(FindDialogTemplate(9876), nullptr);
  DialogTemplate t;
  t.id = 9876;
  t.caption = "first";
  RegisterDialogTemplate(t);
  const DialogTemplate* found = FindDialogTemplate(9876);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->caption, "first");
  t.caption = "second";
  RegisterDialogTemplate(t);
  // Registering an id that already exists overwrites the entry in place, so a pointer taken
  // earlier stays valid and shows the new caption.
  EXPECT_EQ(FindDialogTemplate(9876), found);  // the same entry, replaced
  EXPECT_EQ(found->caption, "second");
  EXPECT_EQ(found->Find(5), nullptr);
}

TEST(StringResources, TextsAsTheDialogsShowThem) {
  EXPECT_EQ(LoadString(101), "&About Tamber...");
  EXPECT_EQ(LoadString(102), "Hotkey: F5");
  EXPECT_EQ(LoadString(103), "Orlo recommends applying 103 or less when setting the BCLK.");
  EXPECT_EQ(LoadString(104), "/Settings/LoadOnStartup");
  EXPECT_EQ(LoadString(105),
            "%s voltage range is from %.3fV to %.3fV.\n\n%sV is out of range.\n\nPlease check again.");
  EXPECT_EQ(LoadString(999), "");
}

TEST(ImageResources, BitmapsAndIconHaveTheirSizesAndArePictures) {
  struct Case {
    int id;
    int width;
    int height;
  };
  const Case bitmaps[] = {{300, 42, 368}, {301, 95, 70}, {302, 93, 70}, {303, 93, 70},
                          {304, 93, 70},  {305, 93, 70}, {306, 93, 70}};
  std::set<std::vector<uint32_t>> distinct;
  for (const Case& c : bitmaps) {
    const Image* image = FindBitmap(c.id);
    ASSERT_NE(image, nullptr) << c.id;
    EXPECT_EQ(image->width, c.width) << c.id;
    EXPECT_EQ(image->height, c.height) << c.id;
    // Each image holds exactly width × height pixels, e.g. 42 × 368 = 15456 for bitmap 300.
    ASSERT_EQ(image->pixels.size(), static_cast<size_t>(c.width * c.height)) << c.id;
    std::set<uint32_t> colours(image->pixels.begin(), image->pixels.end());
    // Fewer than three colours would mean a blank or two-tone fill rather than a picture.
    EXPECT_GE(colours.size(), 3u) << c.id << " is not a picture";
    for (uint32_t p : image->pixels) ASSERT_EQ(p >> 24, 0xFFu) << c.id << ": bitmaps are opaque";
    distinct.insert(image->pixels);
  }
  // Identical pixel vectors collapse into one set entry, so a set of seven means no two bitmaps
  // are the same.
  EXPECT_EQ(distinct.size(), std::size(bitmaps)) << "every bitmap differs from the others";

  const Image* icon = FindIcon(128);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 32);
  EXPECT_EQ(icon->height, 32);
  // The top byte of each pixel is its alpha: 0 at the corner, 0xFF at the centre.
  EXPECT_EQ(icon->At(0, 0) >> 24, 0u) << "the icon's corners are transparent";
  EXPECT_EQ(icon->At(16, 16) >> 24, 0xFFu);

  // Bitmaps and icons are looked up separately, so an icon's id finds no bitmap and a bitmap's id
  // finds no icon.
  EXPECT_EQ(FindBitmap(128), nullptr);
  EXPECT_EQ(FindIcon(300), nullptr);
  EXPECT_EQ(FindBitmap(0), nullptr);
}

}  // namespace
}  // namespace Tamber_Resources
