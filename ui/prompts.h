#pragma once

// Everything the user answers goes through one replaceable interface: the
// message boxes and the colour chooser. The toolkit's own dialogs serve by
// default; tests install their own answers (see ui/testing.h).

#include <optional>
#include <string>
#include <string_view>

#include "ui/types.h"

namespace Tamber_UI {

class Dialog;

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  unsigned type = MB_OK;  // buttons | icon
};

struct ColorRequest {
  COLORREF initial = 0;
  unsigned flags = 0;  // CC_FULLOPEN
};

class IUserPrompts {
 public:
  virtual ~IUserPrompts() = default;
  // IDOK, IDCANCEL, IDYES or IDNO. `owner`: the dialog asking, or null.
  virtual int MessageBox(const MessageBoxRequest& request, Dialog* owner) = 0;
  // The chosen colour, or none when cancelled.
  virtual std::optional<COLORREF> ChooseColor(const ColorRequest& request, Dialog* owner) = 0;
};

// Installs `prompts` (null: the toolkit's own) and answers the one it
// replaces (null for the toolkit's own). Not owned.
IUserPrompts* SetUserPrompts(IUserPrompts* prompts);

// A message box with no dialog behind it (before the main dialog exists, for
// example). Caption: the application's name unless one is given.
int MessageBox(std::string_view text, unsigned type = MB_OK, std::string_view caption = {});

namespace detail {
int ShowMessageBox(std::string_view text, unsigned type, std::string_view caption, Dialog* owner);
std::optional<COLORREF> ShowColorChooser(COLORREF initial, unsigned flags, Dialog* owner);
}  // namespace detail

}  // namespace Tamber_UI
