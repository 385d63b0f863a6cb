// Tamber: the program. `--simulate BOARD` runs it on a simulated machine of
// that board; without it, on this machine.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/simulate.h"
#include "app/tamber_app.h"
#include "sim/machine.h"
#include "ui/application.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const Tamber_GUI::CommandLine line = Tamber_GUI::ParseCommandLine(args);
  if (!line.error.empty()) {
    std::fprintf(stderr, "tamber: %s\n%s", line.error.c_str(), Tamber_GUI::Usage("tamber").c_str());
    return 2;
  }
  Tamber_UI::Application application(argc, argv);
  std::shared_ptr<Tamber_Sim::Machine> machine;
  if (line.simulate_board) {
    machine = Tamber_GUI::InstallSimulatedBoard(*line.simulate_board);
    std::printf("tamber: running on a simulated board (model %d)\n", *line.simulate_board);
    std::fflush(stdout);
  }
  CTamberApp app;
  app.InitInstance();
  return app.ExitInstance();
}
