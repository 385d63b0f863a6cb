#pragma once

// Tooltips on a dialog's controls: made for a dialog, given a text per
// control, and shown while active. Destroying the tooltip removes its texts.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/control.h"

namespace Tamber_UI {

class Dialog;
namespace detail {
class Window;
}

class ToolTip {
 public:
  ToolTip() = default;
  ~ToolTip();
  ToolTip(const ToolTip&) = delete;
  ToolTip& operator=(const ToolTip&) = delete;

  // False when the dialog has no window.
  bool Create(Dialog& owner);
  // False when the control is empty or belongs to another dialog.
  bool AddTool(const Control& control, std::string_view text);
  void Activate(bool active);

 private:
  void Apply(bool show);

  std::weak_ptr<detail::Window> window_;
  std::vector<std::pair<Control, std::string>> tools_;
  bool active_ = false;
  bool created_ = false;
};

}  // namespace Tamber_UI
