/*
 * Turns one detected sensor chip into a hardware node. The constructor asks the board tables for a
 * layout, makes control, voltage, temperature and fan sensors for the inputs the chip actually
 * has, then attaches the board's controls and reads the chip once. Update re-reads the chip on
 * every call and converts each raw value through that sensor's own parameters. The identifier
 * helpers decide whether a location part is added, so that two same-named chips on one board keep
 * their saved settings apart.
 */
#include "board/mainboard/superio_hardware.h"

#include <algorithm>
#include <initializer_list>

#include "board/lpc/chip_ids.h"
#include "common/text.h"
#include "hardware/driver/ring0.h"
#include "hardware/smbios/smbios.h"

namespace Tamber_Hardware_Mainboard {

using Tamber_Hardware::ParameterDescription;
using Tamber_Hardware::Sensor;
using Tamber_Hardware::SensorType;
namespace LPC = Tamber_Hardware_LPC;

namespace {

// Only on these manufacturers' boards is the board channel list appended, and only there can
// voltage sensors receive controls.
bool MakersBoard(Tamber_Hardware::Manufacturer manufacturer) {
  return manufacturer == Tamber_Hardware::kManufacturerVos || manufacturer == Tamber_Hardware::kManufacturerOrlo;
}

bool In(Tamber_Hardware::BoardModel board, std::initializer_list<Tamber_Hardware::BoardModel> boards) {
  return std::find(boards.begin(), boards.end(), board) != boards.end();
}

// The board monitor, the embedded controller and a revision-1 Fintek chip, which BoardHoldsTwo
// treats as one group.
bool IsUnknownChip(uint16_t chip) {
  return chip == LPC::kChipBoardMonitor || chip == LPC::kChipEmbeddedController ||
         chip == LPC::kChipFintekRevision1;
}

// Board models whose chips can include two of the same name. A board not
// recognised runs every probe and can hold anything.
bool BoardHoldsTwo(const LPC::ISuperIO& chip, Tamber_Hardware::BoardModel board) {
  // An unrecognised board always gets the location part, since every probe ran and duplicates
  // cannot be ruled out.
  if (board == Tamber_Hardware::kBoardNotRecognised) return true;
  if (chip.GetChip() == LPC::kChipNct7802y)
    // An NCT7802Y in each address group.
    return In(board, {7, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 20});
  if (IsUnknownChip(chip.GetChip()))
    // The embedded controller beside the Super I/O chip at 0x4E/0x4F (board
    // model 0), the board monitor beside the Super I/O chip (1 and 3); a
    // revision-1 Fintek chip is named like both.
    return In(board, {0, 1, 3});
  return false;
}

// A Super I/O chip gives its index port in hex. An NCT7802Y gives its address with bit 2 cleared,
// so 0x5C gives "58" and 0x5E gives "5a". Any other chip gives its id in decimal, so chip 2 gives
// "2".
std::string Location(const LPC::ISuperIO& chip) {
  if (const auto ports = chip.GetConfigPorts()) return Tamber::Text::Format("%x", ports->index);
  if (chip.GetChip() == LPC::kChipNct7802y) return Tamber::Text::Format("%x", chip.GetAddress() & ~4u);
  return Tamber::Text::Format("%u", static_cast<unsigned>(chip.GetChip()));
}

// The order Ri, Rf, Vf matters: Update reads parameters 0, 1 and 2 in exactly this order.
std::vector<ParameterDescription> VoltageParameters(const VoltageDescriptor& descriptor) {
  return {
      ParameterDescription("Ri [kΩ]", Tamber::Text::Format("Input resistance.\n%s", SuperIOHardware::kFormula),
                           descriptor.ri),
      ParameterDescription("Rf [kΩ]", Tamber::Text::Format("Reference resistance.\n%s", SuperIOHardware::kFormula),
                           descriptor.rf),
      ParameterDescription("Vf [V]", Tamber::Text::Format("Reference voltage.\n%s", SuperIOHardware::kFormula),
                           descriptor.vf),
  };
}

// Voltage sensors use indices 0 to 2 in VoltageParameters order; temperature sensors have only
// index 0, the offset.
float Parameter(const Sensor& sensor, size_t index) { return (*sensor.GetParameters())[index]->GetValue(); }

}  // namespace

std::string ChipHardwareName(const LPC::ISuperIO& chip) { return LPC::GetChipName(chip.GetChip()); }

Tamber_Hardware::Identifier ChipHardwareIdentifier(const LPC::ISuperIO& chip, Tamber_Hardware::BoardModel board) {
  const std::string name = Tamber::Text::AsciiLower(ChipHardwareName(chip));
  // Without a second chip of the same name the identifier stays two parts long, as in
  // /lpc/f71889ad.
  if (BoardHoldsTwo(chip, board)) return Tamber_Hardware::Identifier({"lpc", name, Location(chip)});
  return Tamber_Hardware::Identifier({"lpc", name});
}

uint32_t ReadCpuDisplayModel() {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!Ring0::CpuidTx(1, 0, &eax, &ebx, &ecx, &edx, 1)) return 0;
  // Bits 16–19 (extended model) become the high nibble and bits 4–7 (model) the low nibble. For
  // example, eax 0x000906EA gives 0x90 + 0x0E = 0x9E.
  return ((eax >> 12) & 0xF0) + ((eax >> 4) & 0x0F);
}

SuperIOHardware::SuperIOHardware(const Tamber_Hardware::SMBIOS* smbios, Tamber_Hardware::IHardware* mainboard,
                                 LPC::ISuperIO* chip, Tamber_Hardware::Manufacturer manufacturer,
                                 Tamber_Hardware::BoardModel board_model, Tamber_Hardware::ISettings* settings,
                                 const BoardTables& tables)
    : Hardware(ChipHardwareName(*chip), ChipHardwareIdentifier(*chip, board_model), settings),
      mainboard_(mainboard),
      chip_(chip),
      oem_digit_(smbios != nullptr ? smbios->GetOemDigit() : 0) {
  const uint32_t cpu_model = ReadCpuDisplayModel();
  SensorLayout layout;
  // Without a layout function the layout stays empty, so the hardware has no sensors at all.
  if (tables.layout) layout = tables.layout({chip, manufacturer, board_model, cpu_model});

  // Control sensors and their own channels come first.
  std::vector<ChannelDescriptor> channels;
  // A control sensor's index is its channel number. Its channel goes first in the list, so these
  // channels are matched before the board's own.
  for (const ChannelDescriptor& control : layout.control_sensors) {
    controls_.push_back(std::make_unique<Sensor>(control.name, static_cast<int32_t>(control.channel),
                                                 SensorType::Control, this, settings));
    control_table_names_.push_back(control.name);
    channels.push_back(control);
  }

  for (const VoltageDescriptor& v : layout.voltages) {
    // Descriptors past the chip's arrays are skipped. This construction-time check is what keeps
    // Update's indexing in range.
    if (v.index >= chip->GetVoltages().size()) continue;
    voltages_.push_back(std::make_unique<Sensor>(v.name, static_cast<int32_t>(v.index), v.hidden,
                                                 SensorType::Voltage, this, VoltageParameters(v), settings));
    // The table names are pushed only when a sensor is made, so they stay parallel to voltages_.
    voltage_table_names_.push_back(v.name);
  }
  for (const TemperatureDescriptor& t : layout.temperatures) {
    if (t.index >= chip->GetTemperatures().size()) continue;
    std::vector<ParameterDescription> offset{ParameterDescription("Offset [°C]", "Temperature offset.", 0.0f)};
    temperatures_.push_back(std::make_unique<Sensor>(t.name, static_cast<int32_t>(t.index), SensorType::Temperature,
                                                     this, std::move(offset), settings));
  }
  for (const FanDescriptor& f : layout.fans) {
    if (f.index >= chip->GetFans().size()) continue;
    fans_.push_back(std::make_unique<Sensor>(f.name, static_cast<int32_t>(f.index), SensorType::Fan, this, settings));
  }

  // The board channels are appended after the control sensors' channels, and only on the maker's
  // boards.
  if (MakersBoard(manufacturer)) channels.insert(channels.end(), tables.channels.begin(), tables.channels.end());
  AttachControls(channels, manufacturer, board_model, tables);

  // The initial read gives every sensor a value, and activates it, before the first external
  // Update.
  Update();
}

SuperIOHardware::~SuperIOHardware() = default;

void SuperIOHardware::AttachControls(const std::vector<ChannelDescriptor>& channels,
                                     Tamber_Hardware::Manufacturer manufacturer,
                                     Tamber_Hardware::BoardModel board_model, const BoardTables& tables) {
  Tamber_Hardware::ISettings* settings = GetSettings();
  const auto make = [&](const ChannelDescriptor& channel, Sensor& sensor, bool on_control_sensor) {
    // With no controls table, every channel yields a null control and no sensor gets one.
    if (!tables.controls) return std::unique_ptr<Tamber_Hardware::IControl>();
    return tables.controls({board_model, channel.channel, on_control_sensor, &sensor, settings, oem_digit_});
  };
  // The name each sensor was given by the tables (a saved name may differ).
  const auto table_name = [&](const Sensor& sensor) {
    // Control sensors are looked up in controls_, every other sensor in voltages_. The match is by
    // pointer, and an empty string is returned when none is found.
    const SensorList& list = sensor.GetSensorType() == SensorType::Control ? controls_ : voltages_;
    const auto& names = sensor.GetSensorType() == SensorType::Control ? control_table_names_ : voltage_table_names_;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].get() == &sensor) return names[i];
    return std::string();
  };
  for (const ChannelDescriptor& channel : channels) {
    // Names as they stand now, a name the user saved included.
    std::vector<std::pair<Sensor*, bool>> named;  // sensor, on a control sensor
    // Voltage sensors compete for a channel only on the maker's boards. They are added before
    // control sensors, so they come first in the fallback.
    if (MakersBoard(manufacturer)) {
      for (const auto& sensor : voltages_)
        if (sensor->GetName() == channel.name) named.emplace_back(sensor.get(), false);
    }
    for (const auto& sensor : controls_)
      if (sensor->GetName() == channel.name) named.emplace_back(sensor.get(), true);
    const auto owner = std::find_if(named.begin(), named.end(),
                                    [&](const auto& entry) { return table_name(*entry.first) == channel.name; });
    // A sensor whose table name is the channel's wins. Otherwise the first sensor currently
    // carrying that name wins, which may be one the user renamed.
    Sensor* winner = owner != named.end() ? owner->first : (named.empty() ? nullptr : named.front().first);
    for (const auto& [sensor, on_control_sensor] : named) {
      if (sensor == winner) {
        if (auto control = make(channel, *sensor, on_control_sensor)) sensor->SetControl(std::move(control));
      }
      // A control sensor is shown with or without a control.
      if (on_control_sensor) ActivateSensor(sensor);
    }
  }
}

void SuperIOHardware::GetReport(std::string& report) { chip_->GetReport(report); }

void SuperIOHardware::Store(Sensor& sensor, float value) {
  // Each stored reading also activates the sensor, so a sensor appears once it has been read.
  sensor.SetValue(value);
  ActivateSensor(&sensor);
}

void SuperIOHardware::Update() {
  chip_->Update();
  const std::vector<float>& voltages = chip_->GetVoltages();
  for (const auto& sensor : voltages_) {
    const float raw = voltages[static_cast<size_t>(sensor->GetIndex())];
    const float ri = Parameter(*sensor, 0);
    const float rf = Parameter(*sensor, 1);
    const float vf = Parameter(*sensor, 2);
    // This computes raw + (raw − Vf) · Ri / Rf. For example, raw 1.0 with Ri 10, Rf 10 and Vf 0
    // gives 1.0 + 1.0 = 2.0.
    const float scaled = (raw - vf) * ri;
    Store(*sensor, scaled / rf + raw);
  }
  const std::vector<float>& temperatures = chip_->GetTemperatures();
  for (const auto& sensor : temperatures_)
    Store(*sensor, temperatures[static_cast<size_t>(sensor->GetIndex())] + Parameter(*sensor, 0));
  const std::vector<float>& fans = chip_->GetFans();
  // Fan readings are stored unchanged.
  for (const auto& sensor : fans_) Store(*sensor, fans[static_cast<size_t>(sensor->GetIndex())]);
}

}  // namespace Tamber_Hardware_Mainboard
