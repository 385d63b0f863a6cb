#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/boards/board_sensors.h"
#include "sim/cpu/presets.h"

namespace Tamber_Sim {

class Machine;
class SmbusHostController;
class BoardControlChips;
class LedController;

// A simulated board: what its firmware says (SMBIOS strings), the processor
// it carries, its SMBus host controller and, as the board devices are
// modelled, its chips. Built from data by board model (0 to 35 the supported
// boards, 36 a board the program does not know), for tests and for the
// program's --simulate mode alike.
struct BoardDescription {
  int model = 36;
  std::string manufacturer;  // SMBIOS baseboard manufacturer
  std::string product;       // SMBIOS baseboard product: the board's key text
  std::string bios_vendor;
  std::string bios_version;
  std::string bios_date;
  CpuPreset cpu = CpuPreset::kCoffeeLake;
  unsigned cpu_cores = 0;          // per package; 0: as the processor has
  std::optional<uint16_t> hub_id;  // the platform controller hub; none: the processor's own
  std::string processor_version;     // SMBIOS processor record
  uint8_t processor_upgrade = 0x01;  // its socket code
  bool integrated_graphics = false;  // a display function at 0:2.0
  BoardSensors sensors;              // chips, rails, temperatures and fans
  uint64_t seed = 1;                 // of the readings' drift and noise
  uint8_t oem_digit = 0;             // the firmware's OEM variant digit (0 to 9)
  bool low_vccio_base = false;       // X99 boards: the VCCIO regulator runs from 0.95 V, strapped so
};

class BoardFixture {
 public:
  static constexpr int kModelCount = 37;  // 0 to 36

  // The board of `model`; std::out_of_range outside 0 to 36.
  static BoardDescription Describe(int model);

  explicit BoardFixture(int model) : description_(Describe(model)) {}
  explicit BoardFixture(BoardDescription description) : description_(std::move(description)) {}

  const BoardDescription& description() const { return description_; }

  // Makes the machine this board: processors, SMBIOS tables and the SMBus
  // host controller. Call it on a new machine, before the services are used.
  void Install(Machine& machine);

  // The board's SMBus host controller once installed, else null.
  SmbusHostController* smbus() const { return smbus_; }
  // The board's sensor chips and their readings once installed (null for a
  // board without chips).
  BoardSensorSet* sensors() const { return sensors_.get(); }
  // The board's offset DACs and GPIO-selected rails once installed.
  BoardControlChips* control_chips() const { return control_chips_.get(); }
  // The lighting controller, on the boards that carry one (else null).
  LedController* led() const { return led_; }

 private:
  BoardDescription description_;
  SmbusHostController* smbus_ = nullptr;
  std::shared_ptr<BoardSensorSet> sensors_;
  std::shared_ptr<BoardControlChips> control_chips_;
  LedController* led_ = nullptr;
};

}  // namespace Tamber_Sim
