/*
 * Builds a simulated board from a table indexed by model number and installs it on a machine.
 * Describe turns a model into a BoardDescription: the product text, processor preset and hub come
 * from kBoards, the socket code and version string from helpers, the firmware strings by model
 * group, and the seed from the model. Install then works only from the stored description. It
 * installs the processor preset first and builds the SMBIOS tables. It then attaches the SMBus
 * controller, followed by the clock, graphics, memory, sensor chips, control chips and lighting,
 * in that order. The sensor set feeds the control chips, and the lighting must follow the sensor
 * chips because it may share an address with one.
 */
#include "sim/boards/board_fixture.h"

#include <stdexcept>

#include "sim/boards/board_control_chips.h"
#include "sim/boards/board_led.h"
#include "sim/boards/board_memory.h"
#include "sim/boards/board_pci.h"
#include "sim/clock/clock_chips.h"
#include "sim/machine.h"
#include "sim/smbios/table_builder.h"
#include "sim/smbus/host_controller.h"

namespace Tamber_Sim {
namespace {

// The boards sold with the clock-control library installed.
bool ShipsClockLibrary(int model) {
  // True for models 3, 4, 5, 7, 8, 10 to 29 and 35. Install uses it to add a typical clock library
  // when attaching the board clock did not install one.
  return model == 3 || model == 4 || model == 5 || model == 7 || model == 8 || (model >= 10 && model <= 29) ||
         model == 35;
}

// One row per board model: the key text its firmware reports, the
// processor family it takes and its hub.
struct BoardRow {
  // Copied into BoardDescription::product, the SMBIOS baseboard product.
  const char* product;
  CpuPreset cpu;
  // Empty on models 7 to 10 and 30 to 36, so their description's hub_id stays unset.
  std::optional<uint16_t> hub_id;
};

// Hub device ids; several models share each one.
constexpr uint16_t kZ390 = 0xA305, kZ370 = 0xA2C9, kZ270 = 0xA2C5, kZ170 = 0xA145, kX99 = 0x8D47, kZ97 = 0x8CC4;

// Indexed directly by model, so row order matters. Inserting a row shifts every later model, and
// the numeric ranges in ShipsClockLibrary, ProcessorUpgrade and Describe would then pick the wrong
// boards.
const BoardRow kBoards[] = {
    {"Z390 Vexa", CpuPreset::kCoffeeLake, kZ390},      // 0
    {"Z390 Holm", CpuPreset::kCoffeeLake, kZ390},      // 1
    {"801-ZB-Zq14", CpuPreset::kCoffeeLake, kZ370},    // 2
    {"802-ZB-Zq18", CpuPreset::kCoffeeLake, kZ370},    // 3
    {"803-ZB-Zq17", CpuPreset::kCoffeeLake, kZ370},    // 4
    {"804-ZB-Zq16", CpuPreset::kCoffeeLake, kZ370},    // 5
    {"805-ZB-Zq15", CpuPreset::kCoffeeLake, kZ370},    // 6
    {"X299 Vexa", CpuPreset::kSkylakeX, {}},           // 7
    {"X299 Holm K", CpuPreset::kSkylakeX, {}},         // 8
    {"X299 Nimra 2", CpuPreset::kSkylakeX, {}},        // 9
    {"X299 Nimra", CpuPreset::kSkylakeX, {}},          // 10
    {"811-ZB-Zq09", CpuPreset::kKabyLake, kZ270},      // 11
    {"812-ZB-Zq08", CpuPreset::kKabyLake, kZ270},      // 12
    {"810-ZB-Zq07", CpuPreset::kKabyLake, kZ270},      // 13
    {"813-ZB-Zq06", CpuPreset::kSkylake, kZ170},       // 14
    {"814-ZB-Zq05", CpuPreset::kSkylake, kZ170},       // 15
    {"815-ZB-Zq04", CpuPreset::kSkylake, kZ170},       // 16
    {"816-ZB-Zq03", CpuPreset::kSkylake, kZ170},       // 17
    {"817-ZB-Zq33", CpuPreset::kBroadwellE, kX99},     // 18
    {"818-ZB-Zq02", CpuPreset::kBroadwellE, kX99},     // 19
    {"819-ZB-Zq32", CpuPreset::kBroadwellE, kX99},     // 20
    {"820-ZB-Zq01", CpuPreset::kBroadwellE, kX99},     // 21
    {"821-ZB-Zq31", CpuPreset::kBroadwellE, kX99},     // 22
    {"825-ZB-Zq27", CpuPreset::kHaswell, kZ97},        // 23
    {"824-ZB-Zq28", CpuPreset::kHaswell, kZ97},        // 24
    {"823-ZB-Zq29", CpuPreset::kHaswell, kZ97},        // 25
    {"822-ZB-Zq30", CpuPreset::kHaswell, kZ97},        // 26
    {"828-ZB-Zq24", CpuPreset::kBroadwell, kZ97},      // 27
    {"827-ZB-Zq25", CpuPreset::kBroadwell, kZ97},      // 28
    {"826-ZB-Zq26", CpuPreset::kBroadwell, kZ97},      // 29
    {"830-ZB-Zq23", CpuPreset::kIvyBridge, {}},        // 30
    {"829-ZB-Zq23", CpuPreset::kIvyBridge, {}},        // 31
    {"833-ZB-Zq20", CpuPreset::kIvyBridge, {}},        // 32
    {"832-ZB-Zq21", CpuPreset::kSandyBridge, {}},      // 33
    {"831-ZB-Zq22", CpuPreset::kSandyBridge, {}},      // 34
    {"SHARKBAY", CpuPreset::kHaswell, {}},             // 35
    {"Workstation Board", CpuPreset::kCoffeeLake, {}}, // 36: a board the program does not know
};
// Keeps the table and kModelCount (37) in step, since Describe bounds its index by kModelCount
// alone.
static_assert(sizeof kBoards / sizeof kBoards[0] == BoardFixture::kModelCount);

// The processor record's version text: the brand string of the preset's
// processor.
const char* ProcessorVersion(CpuPreset preset) {
  // Any preset not listed falls back to a generic brand string.
  switch (preset) {
    case CpuPreset::kSandyBridge: return "Intel(R) Core(TM) i7-2600K CPU @ 3.40GHz";
    case CpuPreset::kIvyBridge: return "Intel(R) Core(TM) i7-3770K CPU @ 3.50GHz";
    case CpuPreset::kHaswell: return "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz";
    case CpuPreset::kBroadwell: return "Intel(R) Core(TM) i7-5775C CPU @ 3.30GHz";
    case CpuPreset::kBroadwellE: return "Intel(R) Core(TM) i7-6850K CPU @ 3.60GHz";
    case CpuPreset::kSkylake: return "Intel(R) Core(TM) i7-6700K CPU @ 4.00GHz";
    case CpuPreset::kKabyLake: return "Intel(R) Core(TM) i7-7700K CPU @ 4.20GHz";
    case CpuPreset::kSkylakeX: return "Intel(R) Core(TM) i7-7800X CPU @ 3.50GHz";
    case CpuPreset::kCoffeeLake: return "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz";
    default: return "Intel(R) Processor";
  }
}

// The socket code the board's firmware writes: LGA1151 boards 0x32 (two of
// them "other", 0x01), LGA2066 0x01, LGA2011-3 0x2B, LGA1150 0x2D, LGA1155
// 0x24.
uint8_t ProcessorUpgrade(int model) {
  // Checked before the later ranges. For example, model 6 gives 0x01, while models 5 and 36 fall
  // through to 0x32.
  if (model == 2 || model == 6 || (model >= 7 && model <= 10)) return 0x01;
  if (model >= 18 && model <= 22) return 0x2B;
  if ((model >= 23 && model <= 29) || model == 35) return 0x2D;
  if (model >= 30 && model <= 34) return 0x24;
  return 0x32;
}

}  // namespace

BoardDescription BoardFixture::Describe(int model) {
  // Rejects negative models and 37 and above before kBoards is indexed.
  if (model < 0 || model >= kModelCount) throw std::out_of_range("no simulated board for this model");
  const BoardRow& row = kBoards[model];
  BoardDescription board;
  board.model = model;
  board.product = row.product;
  board.cpu = row.cpu;
  board.hub_id = row.hub_id;
  // The desktop platforms carry the processor's graphics; the
  // high-end-desktop ones (7 to 10, 18 to 22) have none.
  board.integrated_graphics = !((model >= 7 && model <= 10) || (model >= 18 && model <= 22));
  board.sensors = DescribeBoardSensors(model);
  board.processor_version = ProcessorVersion(row.cpu);
  board.processor_upgrade = ProcessorUpgrade(model);
  // Distinct per model, so boards differ in drift and noise; model 3 gives 0x5EED0003.
  board.seed = 0x5EED0000u + static_cast<uint64_t>(model);
  // Models 35 and 36 get their own firmware strings; every other model shares one vendor and a
  // version built from its number.
  if (model == 35) {
    board.manufacturer = "Intel Corporation";
    board.bios_vendor = "Intel Corp.";
    board.bios_version = "HSWLPTU1.86C.0131.R00.1308221431";
    board.bios_date = "08/22/2013";
  } else if (model == 36) {
    board.manufacturer = "Other Board Co.";
    board.bios_vendor = "Other Firmware Inc.";
    board.bios_version = "1.20";
    board.bios_date = "03/14/2019";
  } else {
    board.manufacturer = "Orlo";
    board.bios_vendor = "Orlo Firmware";
    // Model 0 gives "B10.1" and model 3 gives "B13.1".
    board.bios_version = "B" + std::to_string(10 + model) + ".1";
    board.bios_date = "11/08/2018";
  }
  return board;
}

void BoardFixture::Install(Machine& machine) {
  CpuPresetOptions options;
  options.hub_id = description_.hub_id;
  options.cores = description_.cpu_cores;
  // Processors go in first because AttachBoardMemory below reads MSR 0x194 on models 18 to 22.
  InstallCpuPreset(machine, description_.cpu, options);

  // Records are emitted in the order added, and AddEnd closes the set before Build. The built
  // tables are then assigned to the machine's SMBIOS data.
  SmbiosTableBuilder tables;
  tables.AddBios(description_.bios_vendor, description_.bios_version, description_.bios_date);
  tables.AddSystem(description_.manufacturer, description_.product, "1.0", "Default string", "Desktop");
  tables.AddBaseboard(description_.manufacturer, description_.product, "1.0", "Default string");
  SmbiosTableBuilder::Processor processor;
  processor.version = description_.processor_version;
  processor.upgrade = description_.processor_upgrade;
  tables.AddProcessor(processor);
  // Only a nonzero digit adds the record. The value is written as an ASCII digit, and % 10 keeps
  // larger values in '0' to '9', so 12 becomes '2'.
  if (description_.oem_digit != 0) tables.AddOemVariant(static_cast<uint8_t>('0' + description_.oem_digit % 10));
  AddBoardMemoryDevices(tables, description_.model);
  tables.AddEnd();
  machine.smbios() = tables.Build();

  // Kept so later steps and smbus() can reach the controller; it stays null until Install runs.
  smbus_ = &AttachSmbusController(machine);
  // The board's clock chip, or the clock-control library on the boards that
  // use it. Boards whose firmware ships the library (the ones start-up checks
  // it on) have it installed even when a chip gives the base clock.
  AttachBoardClock(machine, *smbus_, description_.model);
  // Checked after AttachBoardClock, so a library that step already installed is left as it is.
  if (ShipsClockLibrary(description_.model) && !machine.clock_library().installed())
    InstallTypicalClockLibrary(machine.clock_library());
  InstallBoardGraphics(machine, description_.integrated_graphics);
  AttachBoardMemory(machine, description_.model);
  // Built from the description's sensor data and seed. The raw pointer then goes to the control
  // chips, which tie its rails to their outputs.
  sensors_ = BoardSensorSet::Attach(machine, *smbus_, description_.sensors, description_.seed);
  control_chips_ = BoardControlChips::Attach(machine, *smbus_, sensors_.get(), description_);
  // After the sensor chips: on boards 1 and 3 the lighting controller shares
  // the board monitor's address.
  led_ = AttachBoardLed(*smbus_, description_.model);
}

}  // namespace Tamber_Sim
