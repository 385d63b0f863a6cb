/*
 * Builds the mainboard hardware node: names the board from SMBIOS, wraps each Super I/O chip that
 * LPCIO detects in a SuperIOHardware sharing one set of board tables, reads the graphics link
 * widths, and restores saved clocks through the board's clock generator. Clock values persist in
 * ISettings as decimal strings, and the base clock is stored with the strap index it was set on.
 * last_bclk_ and last_pcie_ hold the latest known frequencies so cached reads skip the generator.
 * MainboardGroup owns a single Mainboard, and the factory gives every group it builds the same
 * message sink.
 */
#include "board/mainboard/mainboard.h"

#include <stdexcept>

#include "board/lpc/lpcio.h"
#include "board/mainboard/board_tables.h"
#include "board/mainboard/control_tables.h"
#include "board/mainboard/sensor_tables.h"
#include "board/mainboard/superio_hardware.h"
#include "common/text.h"
#include "hardware/driver/ring0.h"
#include "hardware/smbios/identification.h"
#include "hardware/smbios/smbios.h"

namespace Tamber_Hardware_Mainboard {
namespace {

using Tamber::Text::Format;
using Tamber_ICCS::ClockRange;
using Tamber_ICCS::ClockSettings;
using Tamber_ICCS::kClockLocked;
using Tamber_ICCS::kClockOk;
using Tamber_ICCS::kUsageBaseClock;
using Tamber_ICCS::kUsagePciExpress;

constexpr char kKeyBclk[] = "/mainboard/BCLK";
// Strap index saved next to the base clock, so a saved clock is only reapplied on the strap it was
// set on.
constexpr char kKeyStrap[] = "/mainboard/DMI_PEG_RATIO";
constexpr char kKeyPcie[] = "/mainboard/PCIE";
constexpr char kLocked[] = "ICC register is locked.\nPlease unlock register from BIOS";
constexpr char kEngineeringSample[] = " (ES)";

// Formats as signed so that ParseInt32 followed by a cast back to uint32_t returns the same value,
// e.g. strap 3 is written as "3" and read back as 3.
std::string Decimal(uint32_t value) { return Format("%d", static_cast<int32_t>(value)); }

}  // namespace

// The control table is selected once per board and processor and then shared by every copy of the
// returned tables, since each SuperIOHardware receives its own copy.
BoardTables MakeBoardTables(Tamber_Hardware::BoardModel board, uint32_t cpu_model,
                            const Tamber_Hardware_LPC::SuperIOConfig& superio) {
  BoardTables tables;
  tables.layout = [](const SensorLayoutQuery& query) {
    const SensorQuery sensor_query{query.board_model, query.chip->GetChip(), query.manufacturer, query.cpu_model,
                                   query.chip->GetAddress()};
    return SelectSensorLayout(sensor_query, IntegratedGraphicsPresent);
  };
  auto controls = std::make_shared<const BoardControlTable>(SelectControlTable(board, cpu_model));
  tables.channels = controls->channels;
  // The Super I/O config is captured by value, so the lambda does not depend on the LPCIO object
  // that supplied it.
  tables.controls = [controls, superio](const ControlRequest& request) -> std::unique_ptr<Tamber_Hardware::IControl> {
    const ControlTarget target =
        request.on_control_sensor ? ControlTarget::kControlSensor : ControlTarget::kVoltageSensor;
    const ControlEntry* entry = FindControl(*controls, request.channel, target);
    // A channel the table does not name gets no control.
    if (entry == nullptr) return nullptr;
    return MakeControl(entry->spec, {*request.sensor, request.settings, request.oem_digit, superio});
  };
  return tables;
}

// The order matters: board_model_ must be known before LPCIO, the board tables and the clock
// generator are chosen, and the tables must exist before any chip hardware is built.
Mainboard::Mainboard(Tamber_Hardware::SMBIOS* smbios, Tamber_Hardware::ISettings* settings, MessageSink messages)
    : smbios_(smbios), settings_(settings), messages_(std::move(messages)), identifier_({"mainboard"}) {
  // Identification.
  std::string default_name = "Unknown_Manufacturer";
  const Tamber_Hardware::BaseBoardInformation* board = smbios_ ? smbios_->GetBoard() : nullptr;
  if (board != nullptr) {
    const std::string& maker = board->GetManufacturerName();
    const std::string& product = board->GetProductName();
    manufacturer_ = Tamber_Hardware::Identification::GetManufacturer(maker);
    board_model_ = Tamber_Hardware::Identification::GetModel(product);
    // For example, maker "A" with product "B" gives "A B". An unrecognised maker gives just "B",
    // and an empty product gives just "A".
    if (product.empty())
      default_name = maker;
    else if (manufacturer_ == Tamber_Hardware::kManufacturerOther)
      default_name = product;
    else
      default_name = maker + " " + product;
    if (!product.empty()) model_text_ = product;
  }
  name_ = std::make_unique<Tamber_Hardware::SavedName>(default_name, identifier_, settings_);
  if (smbios_ != nullptr && smbios_->GetProcessor() != nullptr) processor_name_ = smbios_->GetProcessor()->GetVersion();

  lpcio_ = std::make_unique<Tamber_Hardware_LPC::LPCIO>(board_model_);
  const BoardTables tables = MakeBoardTables(board_model_, ReadCpuDisplayModel(), lpcio_->GetSuperIOConfig());
  for (const auto& chip : lpcio_->GetChips()) {
    owned_sub_hardware_.push_back(std::make_unique<SuperIOHardware>(smbios_, this, chip.get(), manufacturer_,
                                                                    board_model_, settings_, tables));
    sub_hardware_.push_back(owned_sub_hardware_.back().get());
  }

  link_ = ScanGraphicsLink();

  // Clocks are restored only when the board has a clock generator, and the PCI-Express clock only
  // on boards marked to restore it.
  clock_ = GetBoardClockInstance(BoardClockOf(board_model_));
  if (clock_ != nullptr) {
    RestoreBclk();
    if (RestoresPcieClock(board_model_)) RestorePcieClock();
  }
}

Mainboard::~Mainboard() {
  // The detector with its chips first, then the hardware that read them.
  lpcio_.reset();
  // sub_hardware_ holds non-owning pointers into owned_sub_hardware_, so it is emptied before the
  // objects it points to are destroyed.
  sub_hardware_.clear();
  owned_sub_hardware_.clear();
}

void Mainboard::Accept(Tamber_Hardware::IVisitor* visitor) {
  // A null visitor throws instead of being ignored.
  if (visitor == nullptr) throw std::invalid_argument("null visitor");
  visitor->VisitHardware(this);
}

void Mainboard::Traverse(Tamber_Hardware::IVisitor* visitor) {
  if (visitor == nullptr) throw std::invalid_argument("null visitor");
}

void Mainboard::GetReport(std::string& report) {
  report += "Mainboard\n";
  report += "\n";
  if (smbios_ != nullptr) smbios_->GetReport(report);
  if (lpcio_ != nullptr && !lpcio_->GetReport().empty()) {
    report += "LPCIO\n\n";
    report += lpcio_->GetReport();
  }
}

std::string Mainboard::GetName() const { return name_->Get(); }

void Mainboard::SetName(std::string_view name) { name_->Set(name); }

std::string Mainboard::GetSocketName() const {
  std::optional<uint8_t> upgrade;
  if (smbios_ != nullptr && smbios_->GetProcessor() != nullptr) upgrade = smbios_->GetProcessor()->GetUpgrade();
  return SocketName(upgrade, board_model_);
}

std::string Mainboard::GetProcessorName() {
  if (Ring0::IsOpen() && Ring0::IsMsr()) {
    uint32_t low = 0, high = 0;
    // " (ES)" is appended when bit 27 of MSR 0xCE is set. The ends_with check stops repeated calls
    // from appending it again.
    if (Ring0::ReadMsr(0xCE, &low, &high) && (low & (1u << 27)) != 0 && !processor_name_.ends_with(kEngineeringSample))
      processor_name_ += kEngineeringSample;
  }
  return processor_name_;
}

bool Mainboard::ReadClock(int usage, ClockSettings& settings) {
  // The settings are reset first, so any failure leaves frequency 0 and the strap defaulted.
  settings = ClockSettings{};
  if (clock_ == nullptr) return false;
  if (clock_->GetFrequency(usage, &settings) == kClockOk) return true;
  settings.frequency = 0;
  return false;
}

// Accepts only a non-negative whole number inside the inclusive range. For a range of 90000000 to
// 110000000, "100000000" passes, while "-1" and "120000000" give nothing.
std::optional<uint32_t> Mainboard::ValidClock(std::string_view text, const ClockRange& range) {
  const std::optional<int32_t> value = Tamber::Text::ParseExactInt32(text);
  if (!value || *value < 0) return std::nullopt;
  const uint32_t hz = static_cast<uint32_t>(*value);
  if (hz < range.minimum || hz > range.maximum) return std::nullopt;
  return hz;
}

std::optional<uint32_t> Mainboard::SavedBclk(const ClockSettings& current) {
  // A base clock is saved with the strap it was set on; it means nothing on
  // another strap, nor when the strap the clock runs on is unknown.
  if (!Tamber_ICCS::IsKnownStrap(current.strap_index)) return std::nullopt;
  // The current strap is the default, so a missing strap key counts as a match.
  const int32_t saved_strap = Tamber::Text::ParseInt32(settings_->GetString(kKeyStrap, Decimal(current.strap_index)));
  if (static_cast<uint32_t>(saved_strap) != current.strap_index) return std::nullopt;
  // Only a whole number within the board's range counts; an empty, garbled
  // or out-of-range value is as good as none.
  ClockRange range;
  if (!GetBclkRange(&range.minimum, &range.maximum)) return std::nullopt;
  // The current frequency is the default, so a missing key yields the running value. RestoreBclk
  // then sees no change and only caches it.
  return ValidClock(settings_->GetString(kKeyBclk, Decimal(current.frequency)), range);
}

void Mainboard::RestoreBclk() {
  ClockSettings current;
  ReadClock(kUsageBaseClock, current);
  const std::optional<uint32_t> saved = SavedBclk(current);
  // A differing saved value is written through SetBclk, which updates last_bclk_ only on success.
  if (saved && *saved != current.frequency)
    SetBclk(*saved);
  else
    last_bclk_ = current.frequency;
}

bool Mainboard::GetPcieRange(ClockRange& range) {
  return clock_ != nullptr && clock_->GetRange(kUsagePciExpress, &range) == kClockOk;
}

void Mainboard::RestorePcieClock() {
  ClockSettings current;
  ReadClock(kUsagePciExpress, current);
  ClockRange range;
  std::optional<uint32_t> saved;
  // Without a range from the generator, no saved value is considered and the current frequency is
  // simply cached.
  if (GetPcieRange(range)) saved = ValidClock(settings_->GetString(kKeyPcie, Decimal(current.frequency)), range);
  if (!saved) {
    last_pcie_ = current.frequency;
    return;
  }
  if (*saved != current.frequency)
    SetPcieClock(*saved);
  else
    last_pcie_ = *saved;
}

uint32_t Mainboard::GetBclk(Tamber_Hardware::ValueSource source) {
  switch (source) {
    case Tamber_Hardware::ValueSource::Cached:
      // Known without asking the clock generator, whose read would cost a
      // bus transaction (a block read waits 100 ms) for nothing.
      return last_bclk_;
    case Tamber_Hardware::ValueSource::Settings:
    case Tamber_Hardware::ValueSource::Hardware: {
      ClockSettings current;
      ReadClock(kUsageBaseClock, current);
      if (source == Tamber_Hardware::ValueSource::Hardware) return current.frequency;
      // Settings gives the saved value when it is valid for the current strap, and otherwise the
      // hardware value.
      return SavedBclk(current).value_or(current.frequency);
    }
  }
  // Reached only for a source outside the three listed.
  return 0;
}

bool Mainboard::SetBclk(uint32_t hz) {
  ClockRange range;
  // The range is checked before any hardware read, so an out-of-range request changes nothing.
  if (!GetBclkRange(&range.minimum, &range.maximum) || hz < range.minimum || hz > range.maximum) return false;
  ClockSettings settings;
  // This read also supplies the strap index that is saved with the new value.
  if (!ReadClock(kUsageBaseClock, settings)) return false;
  // Saved before the write, and kept when the write fails.
  settings_->SetString(kKeyBclk, Decimal(hz));
  settings_->SetString(kKeyStrap, Decimal(settings.strap_index));
  settings.frequency = hz;
  const uint32_t status = clock_->SetFrequency(kUsageBaseClock, &settings);
  if (status == kClockOk) {
    last_bclk_ = hz;
    return true;
  }
  Show(status == kClockLocked ? kLocked : "BCLK setting error.");
  return false;
}

bool Mainboard::SetPcieClock(uint32_t hz) {
  // The value is stored even when it matches last_pcie_, and in that case the hardware is not
  // touched.
  settings_->SetString(kKeyPcie, Decimal(hz));
  if (hz == last_pcie_) return true;
  ClockSettings settings;
  if (!ReadClock(kUsagePciExpress, settings)) return false;
  settings.frequency = hz;
  const uint32_t status = clock_->SetFrequency(kUsagePciExpress, &settings);
  if (status == kClockOk) {
    last_pcie_ = hz;
    return true;
  }
  Show(status == kClockLocked ? kLocked : "PCIE setting error.");
  return false;
}

bool Mainboard::GetBclkRange(uint32_t* minimum, uint32_t* maximum) {
  ClockRange range;
  // A board's fixed range takes precedence over whatever the generator reports.
  if (const std::optional<ClockRange> fixed = FixedBclkRange(board_model_)) {
    range = *fixed;
  } else if (clock_ == nullptr || clock_->GetRange(kUsageBaseClock, &range) != kClockOk) {
    return false;
  }
  // Either output pointer may be null.
  if (minimum != nullptr) *minimum = range.minimum;
  if (maximum != nullptr) *maximum = range.maximum;
  return true;
}

void Mainboard::Show(std::string_view text) const {
  // Messages are dropped when no sink was given.
  if (messages_) messages_(text);
}

MainboardGroup::MainboardGroup(Tamber_Hardware::SMBIOS* smbios, Tamber_Hardware::ISettings* settings,
                               MessageSink messages) {
  mainboards_.push_back(std::make_unique<Mainboard>(smbios, settings, std::move(messages)));
}

MainboardGroup::~MainboardGroup() = default;

std::vector<Tamber_Hardware::IHardware*> MainboardGroup::GetHardware() const {
  std::vector<Tamber_Hardware::IHardware*> hardware;
  for (const auto& mainboard : mainboards_) hardware.push_back(mainboard.get());
  return hardware;
}

// Destroys the mainboard, after which GetHardware returns an empty list.
void MainboardGroup::Close() { mainboards_.clear(); }

Tamber_Hardware::Computer::GroupFactory MakeMainboardGroupFactory(MessageSink messages) {
  // The sink is copied into the factory and again into every group it builds.
  return [messages](Tamber_Hardware::SMBIOS* smbios, Tamber_Hardware::ISettings* settings) {
    return std::make_unique<MainboardGroup>(smbios, settings, messages);
  };
}

}  // namespace Tamber_Hardware_Mainboard
