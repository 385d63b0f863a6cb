#pragma once

// The process's user-interface application: one per process, made first in
// main() and living until the end of it.

namespace Tamber_UI {

inline constexpr char kRegistryKey[] = "Orlo";  // the maker's name: root of the profile
inline constexpr char kAppName[] = "Tamber";    // the application's name: profile key, message-box caption

class Application {
 public:
  // `argc` must outlive the application.
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
};

}  // namespace Tamber_UI
