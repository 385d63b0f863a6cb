#pragma once

// Dialog templates as data: the controls of a dialog with their ids, kinds,
// texts, positions and sizes in dialog units, and style flags. The dialog
// layer (ui/) builds the windows from them; nothing here knows about any
// widget toolkit.
//
// Dialog units: x and widths in quarters of the template font's average
// character width, y and heights in eighths of its character height.

#include <cstdint>
#include <string>
#include <vector>

namespace Tamber_Resources {

// Id of the labels and frames that no code addresses.
inline constexpr int IDC_STATIC = -1;

enum class ControlKind {
  Static,       // text; left-aligned unless centred or right-aligned
  GroupBox,     // titled frame drawn around other controls (not their parent)
  PushButton,
  CheckBox,     // toggles itself when clicked
  RadioButton,  // checks itself and clears the others of its group when clicked
  ComboBox,     // drop-down list; with kEditable a drop-down with an edit field
  Slider,       // horizontal track bar
  ListBox,
  Edit,         // single-line edit field
  Tab,          // tab strip with a display area below it
  Picture,      // bitmap static: shows bitmap `image` at the bitmap's own size
  Icon,         // icon static: shows icon `image` at the icon's own size
};

// Control style flags.
inline constexpr uint32_t kHidden = 1u << 0;        // created invisible
inline constexpr uint32_t kDisabled = 1u << 1;      // created disabled
inline constexpr uint32_t kSunken = 1u << 2;        // sunken border (value fields)
inline constexpr uint32_t kStaticEdge = 1u << 3;    // thin three-dimensional edge
inline constexpr uint32_t kCentred = 1u << 4;       // text centred
inline constexpr uint32_t kRightAligned = 1u << 5;  // text right-aligned
inline constexpr uint32_t kGroup = 1u << 6;         // first control of a group (radio groups end at the next one)
inline constexpr uint32_t kValueTips = 1u << 7;     // slider: shows its position in a tip while dragged
inline constexpr uint32_t kNotify = 1u << 8;        // static or picture: a click sends its command
inline constexpr uint32_t kDefault = 1u << 9;       // push button: the default button (Enter)
inline constexpr uint32_t kEditable = 1u << 10;     // combo box: drop-down with an edit field
inline constexpr uint32_t kNumber = 1u << 11;       // edit: digits only
inline constexpr uint32_t kReadOnly = 1u << 12;     // edit: not editable by the user

struct ControlTemplate {
  int id = IDC_STATIC;
  ControlKind kind = ControlKind::Static;
  std::string text;
  // Position and size in dialog units. For a combo box the height is that of
  // the field with its list dropped down.
  int x = 0, y = 0, cx = 0, cy = 0;
  uint32_t flags = 0;
  int image = 0;  // bitmap (Picture) or icon (Icon) resource id; 0 for none
};

// Dialog style flags.
inline constexpr uint32_t kChild = 1u << 0;        // a child dialog (a page); no frame or title
inline constexpr uint32_t kCaption = 1u << 1;      // title bar
inline constexpr uint32_t kSystemMenu = 1u << 2;   // system menu on the title bar
inline constexpr uint32_t kMinimizeBox = 1u << 3;  // minimise box
inline constexpr uint32_t kAppWindow = 1u << 4;    // shown in the task bar
inline constexpr uint32_t kVisible = 1u << 5;      // a child dialog visible as soon as it is created

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int cx = 0, cy = 0;  // client size in dialog units
  std::string font_name = "MS Shell Dlg";
  int font_points = 8;
  uint32_t style = 0;
  std::vector<ControlTemplate> controls;  // in creation (and tab) order

  // The first control with this id, or null.
  const ControlTemplate* Find(int control_id) const;
};

}  // namespace Tamber_Resources
