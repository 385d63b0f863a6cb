/*
 * Supplies Linux's clock-library start-up, which reports no library and no answer, destroys
 * nothing, and answers file-not-found for every installer run.
 */
#include "app/clock_library_check.h"

namespace Tamber_GUI {
namespace {

class NoClockLibrary : public IClockLibraryStartup {
 public:
  bool PlatformHasLibrary() override { return false; }
  bool LibraryAnswers() override { return false; }
  void DestroyClient() override {}
  int RunInstaller(const std::string&, const std::string&) override { return kShellFileNotFound; }
};

}  // namespace

std::unique_ptr<IClockLibraryStartup> MakeClockLibraryStartup() { return std::make_unique<NoClockLibrary>(); }

}  // namespace Tamber_GUI
