#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/lpc/isuperio.h"
#include "board/mainboard/sensor_descriptors.h"
#include "hardware/model/control.h"
#include "hardware/model/hardware.h"
#include "hardware/model/sensor.h"
#include "hardware/types.h"

namespace Tamber_Hardware {
class SMBIOS;
}

namespace Tamber_Hardware_Mainboard {

// What the per-board sensor tables are asked for one chip.
struct SensorLayoutQuery {
  const Tamber_Hardware_LPC::ISuperIO* chip;
  Tamber_Hardware::Manufacturer manufacturer;
  Tamber_Hardware::BoardModel board_model;
  // The processor's display model, CPUID leaf 1 of the first processor
  // ((extended model << 4) + model); 0 when CPUID could not be run.
  uint32_t cpu_model;
};

// What the per-board control tables are asked for one channel and one
// sensor whose name matches the channel's.
struct ControlRequest {
  Tamber_Hardware::BoardModel board_model;
  uint32_t channel;
  bool on_control_sensor;  // a sensor of type Control, not a voltage sensor
  Tamber_Hardware::Sensor* sensor;
  Tamber_Hardware::ISettings* settings;
  uint32_t oem_digit;  // the SMBIOS reader's OEM digit
};

// The board's tables, as the board sensor hardware uses them. Each part may
// be left empty: no sensors, no channels, no controls.
struct BoardTables {
  std::function<SensorLayout(const SensorLayoutQuery&)> layout;
  // The board's channel list (appended after the control sensors' own
  // channels, only on the maker's boards).
  std::vector<ChannelDescriptor> channels;
  // The control for a channel on a sensor, or null when the table has none.
  std::function<std::unique_ptr<Tamber_Hardware::IControl>(const ControlRequest&)> controls;
};

// The hardware of one detected board sensor chip: the chip's raw inputs
// become named voltage, temperature and fan sensors by the board's tables,
// with the board's controls attached to the sensors they drive.
//
// Voltages are converted as value = raw + (raw - Vf) * Ri / Rf from the
// sensor's three parameters, temperatures get an offset parameter, fans are
// shown as read. The chip is not owned: the detector owns it and outlives
// nothing of this object's use of it (the destructor does not touch it).
class SuperIOHardware final : public Tamber_Hardware::Hardware {
 public:
  static constexpr const char* kFormula = "Voltage = value + (value - Vf) * Ri / Rf.";

  // `smbios` gives the OEM digit (0 without a reader). Builds the sensors
  // and controls and reads the chip once.
  SuperIOHardware(const Tamber_Hardware::SMBIOS* smbios, Tamber_Hardware::IHardware* mainboard,
                  Tamber_Hardware_LPC::ISuperIO* chip, Tamber_Hardware::Manufacturer manufacturer,
                  Tamber_Hardware::BoardModel board_model, Tamber_Hardware::ISettings* settings,
                  const BoardTables& tables);
  ~SuperIOHardware() override;

  Tamber_Hardware::HardwareType GetHardwareType() const override { return Tamber_Hardware::HardwareType::SuperIO; }
  // The chip's report section.
  void GetReport(std::string& report) override;
  // Reads the chip and converts every sensor's reading.
  void Update() override;

  Tamber_Hardware::IHardware* GetMainboard() const { return mainboard_; }
  Tamber_Hardware_LPC::ISuperIO* GetChip() const { return chip_; }
  uint32_t GetOemDigit() const { return oem_digit_; }

  using SensorList = std::vector<std::unique_ptr<Tamber_Hardware::Sensor>>;
  const SensorList& GetVoltageSensors() const { return voltages_; }
  const SensorList& GetTemperatureSensors() const { return temperatures_; }
  const SensorList& GetFanSensors() const { return fans_; }
  const SensorList& GetControlSensors() const { return controls_; }

 private:
  // Each channel's control goes to one sensor at most: among the sensors
  // now named like the channel, the one whose table name it is, else the
  // first (a sensor renamed to a spare channel's name gets that control).
  void AttachControls(const std::vector<ChannelDescriptor>& channels, Tamber_Hardware::Manufacturer manufacturer,
                      Tamber_Hardware::BoardModel board_model, const BoardTables& tables);
  void Store(Tamber_Hardware::Sensor& sensor, float value);

  Tamber_Hardware::IHardware* mainboard_;
  Tamber_Hardware_LPC::ISuperIO* chip_;
  uint32_t oem_digit_;
  SensorList voltages_;
  SensorList temperatures_;
  SensorList fans_;
  SensorList controls_;
  // The tables' names of the voltage and control sensors, in list order.
  std::vector<std::string> voltage_table_names_;
  std::vector<std::string> control_table_names_;
};

// The name of a chip's hardware: GetChipName of its identifier.
std::string ChipHardwareName(const Tamber_Hardware_LPC::ISuperIO& chip);

// The identifier of a chip's hardware: "lpc" and the lower-cased chip name
// (/lpc/f71889ad, /lpc/unknown). On a board model that can hold two chips
// of that name, a third part says where this chip sits, so that the two
// never share saved names, parameters and control values: the
// configuration index port of a Super I/O chip ("2e", "4e"), the address
// group of an NCT7802Y ("58" for 0x58/0x5C, "5a" for 0x5A/0x5E), the chip
// identifier of the board monitor and the embedded controller ("1", "2").
// The identifier depends only on the board model and the chip itself.
Tamber_Hardware::Identifier ChipHardwareIdentifier(const Tamber_Hardware_LPC::ISuperIO& chip,
                                                   Tamber_Hardware::BoardModel board_model);

// The processor's display model from CPUID leaf 1 on the first processor;
// 0 when CPUID fails.
uint32_t ReadCpuDisplayModel();

}  // namespace Tamber_Hardware_Mainboard
