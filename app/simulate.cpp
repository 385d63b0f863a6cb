#include "app/simulate.h"

#include "common/text.h"
#include "hardware/smbios/identification.h"
#include "platform/platform.h"
#include "sim/boards/board_fixture.h"
#include "sim/machine.h"

namespace Tamber_GUI {

std::optional<int> ParseBoard(std::string_view text) {
  const Tamber_Hardware::BoardModel model = Tamber_Hardware::Identification::GetModel(text);
  if (model != Tamber_Hardware::kBoardNotRecognised) return model;
  const std::optional<int32_t> code = Tamber::Text::ParseExactInt32(text);
  if (code && *code >= 0 && *code < Tamber_Sim::BoardFixture::kModelCount) return *code;
  return std::nullopt;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--simulate") {
      if (i + 1 >= args.size()) {
        line.error = "--simulate needs a board";
        return line;
      }
      line.simulate_board = ParseBoard(args[++i]);
      if (!line.simulate_board) {
        line.error = "unknown board: " + args[i];
        return line;
      }
    } else {
      line.error = "unknown argument: " + args[i];
      return line;
    }
  }
  return line;
}

std::string Usage(std::string_view program) {
  std::string text = "usage: " + std::string(program) + " [--simulate BOARD]\n";
  text += "  BOARD: a board's model text or part number (for example \"Z390 Vexa\", \"801-ZB-Zq14\",\n";
  text += "         \"SHARKBAY\") or its model code, 0 to 36 (36: a board the program does not know)\n";
  return text;
}

std::shared_ptr<Tamber_Sim::Machine> InstallSimulatedBoard(int board) {
  auto machine = std::make_shared<Tamber_Sim::Machine>();
  Tamber_Sim::BoardFixture fixture(board);
  fixture.Install(*machine);
  // A run of any length: the machine counts its requests but keeps no record
  // of each (that is for tests). The devices' own records (SMBus
  // transactions, chip and GPIO writes, clock-library calls) start off and
  // stay off unless a test switches them on.
  machine->log().SetRecording(false);
  // The machine's own named mutexes: a simulated board shares no bus with
  // other programs, so two simulated runs (or a simulated and a real one)
  // never wait for each other.
  Tamber_Platform::Install(machine->MakeServices());
  return machine;
}

}  // namespace Tamber_GUI
