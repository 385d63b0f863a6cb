#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tamber_Sim {
class Machine;
}

// The command line: `--simulate BOARD` runs the whole program on a simulated
// machine of that board; without it the program runs on this machine.
namespace Tamber_GUI {

struct CommandLine {
  std::optional<int> simulate_board;  // 0 to 36
  std::string error;                  // non-empty: the command line is wrong
};

// BOARD is a board's key text ("Z390 Vexa", "801-ZB-Zq14", "SHARKBAY"; the
// case of A to Z does not matter) or its model code, 0 to 36.
std::optional<int> ParseBoard(std::string_view text);

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// "usage: ..." with what BOARD may be.
std::string Usage(std::string_view program);

// Installs a simulated machine of `board` as the process's platform, with the
// machine's own named mutexes: it takes no lock of this computer's.
std::shared_ptr<Tamber_Sim::Machine> InstallSimulatedBoard(int board);

}  // namespace Tamber_GUI
