#pragma once

// What the toolkit-independent parts of the layer need of the backend.
// Private to ui/.

#include <memory>

namespace Tamber_UI::detail {

class Window;

// Detaches the window from its dialog and destroys it; `window` is empty
// afterwards.
void ReleaseWindow(std::shared_ptr<Window>& window);
bool IsModalWindow(const Window& window);
bool IsLiveWindow(const Window& window);

}  // namespace Tamber_UI::detail
