#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/mainboard/graphics_link.h"
#include "hardware/clock/iclock.h"
#include "hardware/model/computer.h"
#include "hardware/model/identifier.h"
#include "hardware/model/igroup.h"
#include "hardware/model/ihardware.h"
#include "hardware/model/saved_name.h"
#include "hardware/settings/settings.h"
#include "hardware/types.h"

namespace Tamber_Hardware {
class SMBIOS;
}
namespace Tamber_Hardware_LPC {
class LPCIO;
class SuperIOConfig;
}

namespace Tamber_Hardware_Mainboard {

struct BoardTables;

// The tables the board sensor hardware of `board` is built from: the
// per-board sensor tables and the control tables for a processor of display
// model `cpu_model`; the controls that need the Super I/O reach it through
// `superio` (the chip detection found).
BoardTables MakeBoardTables(Tamber_Hardware::BoardModel board, uint32_t cpu_model,
                            const Tamber_Hardware_LPC::SuperIOConfig& superio);

// Shows a message the user must see (a message box in the application).
using MessageSink = std::function<void(std::string_view text)>;

// The motherboard: identified from the SMBIOS baseboard strings, it holds the
// board's sensor hardware, the graphics link widths and the board's clock
// generator, through which it reads and sets the base clock and the
// PCI-Express clock. The constructor does all detection and writes the saved
// clocks back at once; nothing is detected again later.
class Mainboard : public Tamber_Hardware::IHardware {
 public:
  // Neither the reader nor the store is owned; both outlive the mainboard.
  // `messages` may be empty (nothing is shown).
  Mainboard(Tamber_Hardware::SMBIOS* smbios, Tamber_Hardware::ISettings* settings, MessageSink messages = {});
  ~Mainboard() override;
  Mainboard(const Mainboard&) = delete;
  Mainboard& operator=(const Mainboard&) = delete;

  // IElement
  void Accept(Tamber_Hardware::IVisitor* visitor) override;
  void Traverse(Tamber_Hardware::IVisitor* visitor) override;

  // IHardware
  void GetReport(std::string& report) override;
  std::string GetName() const override;
  void SetName(std::string_view name) override;
  const Tamber_Hardware::Identifier& GetIdentifier() const override { return identifier_; }
  Tamber_Hardware::HardwareType GetHardwareType() const override { return Tamber_Hardware::HardwareType::Mainboard; }
  void Update() override {}
  const std::vector<Tamber_Hardware::IHardware*>& GetSubHardware() const override { return sub_hardware_; }
  const std::vector<Tamber_Hardware::ISensor*>& GetSensors() const override { return sensors_; }
  Tamber_Hardware::Event<Tamber_Hardware::ISensor*>& SensorAdded() override { return sensor_added_; }

  std::string GetSocketName() const;
  // The processor's version text; " (ES)" is appended once when MSR 0xCE
  // marks an engineering sample.
  std::string GetProcessorName();

  // The base clock in Hz from the saved setting, the value last set or the
  // hardware; 0 for any other source. A saved value that is not usable (see
  // SavedBclk) gives the current frequency, as nothing saved does. Only the
  // saved setting and the hardware read the clock generator; the value last
  // set is answered without a bus transaction.
  uint32_t GetBclk(Tamber_Hardware::ValueSource source);
  // Saves the value (with the current strap) and writes it; false on a
  // failed read or write, the latter with a message. A value outside
  // GetBclkRange is refused before anything is saved or written.
  bool SetBclk(uint32_t hz);
  // Saves the value; writes it unless it is the one last set.
  bool SetPcieClock(uint32_t hz);
  bool GetBclkRange(uint32_t* minimum, uint32_t* maximum);

  Tamber_Hardware::BoardModel GetBoardModel() const { return board_model_; }
  Tamber_Hardware::Manufacturer GetManufacturer() const { return manufacturer_; }
  const std::string& GetModelText() const { return model_text_; }
  uint8_t GetLinkWidth() const { return link_.current; }
  uint8_t GetMaxLinkWidth() const { return link_.maximum; }
  Tamber_ICCS::IClock* GetClock() const { return clock_; }
  const Tamber_Hardware_LPC::LPCIO* GetDetector() const { return lpcio_.get(); }
  uint32_t GetLastBclk() const { return last_bclk_; }
  uint32_t GetLastPcieClock() const { return last_pcie_; }

 private:
  // Reads `usage`; a failed read (or no clock generator) leaves a zero
  // record and gives false.
  bool ReadClock(int usage, Tamber_ICCS::ClockSettings& settings);
  // The saved base clock when it was saved on the strap `current` runs on
  // (a known one) and is a whole number of Hz within GetBclkRange; none
  // otherwise.
  std::optional<uint32_t> SavedBclk(const Tamber_ICCS::ClockSettings& current);
  void RestoreBclk();
  void RestorePcieClock();
  // A saved clock as a whole number of Hz within `range`; none otherwise.
  static std::optional<uint32_t> ValidClock(std::string_view text, const Tamber_ICCS::ClockRange& range);
  bool GetPcieRange(Tamber_ICCS::ClockRange& range);
  void Show(std::string_view text) const;

  Tamber_Hardware::SMBIOS* smbios_;      // not owned
  Tamber_Hardware::ISettings* settings_;  // not owned
  MessageSink messages_;
  Tamber_Hardware::Identifier identifier_;
  Tamber_Hardware::Manufacturer manufacturer_ = Tamber_Hardware::kManufacturerOther;
  Tamber_Hardware::BoardModel board_model_ = Tamber_Hardware::kBoardNotRecognised;
  std::string model_text_;
  std::unique_ptr<Tamber_Hardware::SavedName> name_;
  std::string processor_name_;
  std::unique_ptr<Tamber_Hardware_LPC::LPCIO> lpcio_;
  std::vector<std::unique_ptr<Tamber_Hardware::IHardware>> owned_sub_hardware_;
  std::vector<Tamber_Hardware::IHardware*> sub_hardware_;
  std::vector<Tamber_Hardware::ISensor*> sensors_;  // always empty
  Tamber_Hardware::Event<Tamber_Hardware::ISensor*> sensor_added_;
  GraphicsLink link_;
  Tamber_ICCS::IClock* clock_ = nullptr;  // process-wide instance, not owned
  uint32_t last_bclk_ = 0;
  uint32_t last_pcie_ = 0;
};

// The group that holds the one mainboard.
class MainboardGroup : public Tamber_Hardware::IGroup {
 public:
  MainboardGroup(Tamber_Hardware::SMBIOS* smbios, Tamber_Hardware::ISettings* settings, MessageSink messages = {});
  ~MainboardGroup() override;
  std::vector<Tamber_Hardware::IHardware*> GetHardware() const override;
  void GetReport(std::string&) override {}
  void Close() override;

 private:
  std::vector<std::unique_ptr<Mainboard>> mainboards_;
};

// The factory the application installs in the computer.
Tamber_Hardware::Computer::GroupFactory MakeMainboardGroupFactory(MessageSink messages);

}  // namespace Tamber_Hardware_Mainboard
