/*
 * Describes and attaches board memory by model range. AddBoardMemoryDevices adds one SMBIOS memory
 * device per slot and fills size, speed, maker, part and serial only for populated slots.
 * AttachBoardMemory picks one of four controller models and gives each its per-platform setup.
 */
#include "sim/boards/board_memory.h"

#include <string>

#include "sim/devices/mchbar_memory_controller.h"
#include "sim/devices/memory_controllers.h"
#include "sim/devices/older_hedt_memory.h"
#include "sim/machine.h"
#include "sim/smbios/table_builder.h"

namespace Tamber_Sim {
namespace {

bool HighEndDesktop(int model) {
  return (model >= 7 && model <= 10) || (model >= 18 && model <= 22) || (model >= 30 && model <= 34);
}
// Models 23 to 35, which also picks the MchBar or older high-end controller in AttachBoardMemory.
bool Ddr3(int model) { return model >= 23 && model <= 35; }

constexpr uint8_t kSmbiosDdr3 = 0x18;
constexpr uint8_t kSmbiosDdr4 = 0x1A;

// DDR3-1600 with 11-12-13-28: each timing its own value, so that one read
// from another's place shows.
DramTimings Ddr3Timings() {
  DramTimings t;
  t.cl = 11;
  t.rcd = 12;
  t.rp = 13;
  t.ras = 28;
  t.rrd = 6;
  t.faw = 24;
  t.cwl = 8;
  t.wr = 16;
  t.rfc = 208;
  t.command_rate = 0;
  return t;
}

}  // namespace

void AddBoardMemoryDevices(SmbiosTableBuilder& tables, int model) {
  const bool eight_slots = HighEndDesktop(model);
  const int slots = eight_slots ? 8 : 4;
  const char* const kChannels = "ABCD";
  for (int slot = 0; slot < slots; ++slot) {
    // Two slots per channel. For example, slot 5 is channel index 2 and the second DIMM, giving
    // "DIMM_C2" in "BANK 2".
    const int channel = slot / 2;
    const int dimm = slot % 2;
    // Eight slots: the first of each channel; four: the second of each.
    const bool populated = eight_slots ? dimm == 0 : dimm == 1;
    SmbiosTableBuilder::MemoryDevice device;
    device.memory_type = Ddr3(model) ? kSmbiosDdr3 : kSmbiosDdr4;
    device.device_locator = std::string("DIMM_") + kChannels[channel] + std::to_string(dimm + 1);
    device.bank_locator = "BANK " + std::to_string(channel);
    // Empty slots keep the device's default fields but still appear with their locators and memory
    // type.
    if (populated) {
      device.size = 8192;
      device.speed_mhz = Ddr3(model) ? 1600 : 2666;
      device.manufacturer = "Kingston";
      device.part_number = Ddr3(model) ? "KHX1600C10D3/8G" : "KHX2666C16/8G";
      // The slot index keeps each serial distinct.
      device.serial_number = "0A1B2C" + std::to_string(slot);
    }
    tables.AddMemoryDevice(device);
  }
}

void AttachBoardMemory(Machine& machine, int model) {
  if (model >= 30 && model <= 34) {
    OlderHedtMemorySetup setup;
    setup.timings = Ddr3Timings();
    AttachOlderHedtMemory(machine, setup);
  } else if ((model >= 23 && model <= 29) || model == 35) {
    MchBarMemorySetup setup;
    setup.timings = Ddr3Timings();
    AttachMchBarMemory(machine, setup);
  } else if (model >= 7 && model <= 10) {
    HedtMemorySetup setup;
    setup.bus100 = true;
    setup.request_bus = 22;
    AttachHedtMemory(machine, setup);
  } else if (model >= 18 && model <= 22) {
    // The die layout in MSR 0x194 bits 19:17 places the upper channels.
    uint64_t config = 0;
    machine.processors().ReadMsr(0, 0x194, config);
    HedtMemorySetup setup;
    // Nonzero bits 19:17 select device 21 and zero selects 23. For example, config 0x20000 gives
    // (0x20000 >> 17) & 7 = 1, so device 21.
    setup.upper_device = (config >> 17 & 7) != 0 ? 21 : 23;
    AttachHedtMemory(machine, setup);
  } else {
    // DDR4-2666: 20 x 133 MHz.
    ClientMemorySetup setup;
    setup.ratio = 20;
    AttachClientMemory(machine, setup);
  }
}

}  // namespace Tamber_Sim
