/*
 * The Memory page shows the memory type, channel count, total size, a clock from a processor
 * sensor and a table of DRAM clock, ratio and timings. The board model picks one of three sources
 * for the table: a reader object for boards 0 to 22, MCHBAR registers for boards 23 to 29, and PCI
 * plus physical-memory registers for boards 30 to 34. OnInitDialog fills everything once and
 * records the state the refresh needs: reader_, clock_, the MCHBAR channel offset and the high-end
 * ratio. While the page is active, a timer refreshes only the sensor value and the DRAM clock from
 * that recorded state.
 */
#include "app/memory_page.h"

#include <algorithm>
#include <vector>

#include "app/info_format.h"
#include "app/profile.h"
#include "app/tamber_app.h"
#include "board/mainboard/mainboard.h"
#include "board/memory/imemory.h"
#include "board/memory/z170_memory.h"
#include "board/memory/zq33_memory.h"
#include "common/text.h"
#include "hardware/clock/icc_lib.h"
#include "hardware/clock/slg505yc264c.h"
#include "hardware/cpu/generic_cpu.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/isensor.h"
#include "hardware/smbios/smbios.h"

using Tamber::Text::Format;
using namespace Tamber_Hardware_Memory;

namespace {

enum : int {
  IDC_TYPE = 1301,
  IDC_CHANNELS = 1302,
  IDC_SIZE = 1303,
  IDC_NB_FREQUENCY = 1304,
};

// Rows of the timing table.
enum : int {
  kRowDramClock = 0,
  kRowRatio = 1,
  kRowCasLatency = 2,
  kRowRasToCas = 3,
  kRowPrecharge = 4,
  kRowCycleTime = 5,
  kRowRefresh = 6,
  kRowCommandRate = 7,
  kRowFourActivate = 8,
  kRowWriteRecovery = 9,
  kRowCasWriteLatency = 10,
  kRowRowToRow = 11,
  kFirstTimingRow = 2,
  kMaxTimingIds = 10,
};

// Both bounds are inclusive, so Between(model, 23, 29) accepts 23 and 29.
bool Between(Tamber_Hardware::BoardModel model, int first, int last) { return model >= first && model <= last; }

std::string Clocks(uint32_t value) { return Format("%d clocks", static_cast<int>(value)); }

// --- Boards 23 to 29: the memory controller in the host bridge's MCHBAR ---

constexpr uint32_t kMchBarRatio = 0x5E00;  // ratio 3:0, 100 MHz reference at bit 4
// This offset is added to every MCHBAR timing register when SMBIOS shows memory in channel 1 only.
constexpr uint64_t kChannel1Offset = 0x400;

// Each row's value is (dword & mask) >> shift, read at the MCHBAR base plus the channel offset
// plus reg.
struct MchBarTiming {
  int row;
  uint32_t reg;
  uint32_t mask;
  uint32_t shift;
};
// For example, the command-rate row masks the top two bits and shifts them by 30, giving a code
// from 0 to 3 for CommandRateText. The other rows are shown as clock counts.
constexpr MchBarTiming kMchBarTimings[] = {
    {kRowCasLatency, 0x4014, 0x1F, 0},
    {kRowRasToCas, 0x4000, 0x1F, 0},
    {kRowPrecharge, 0x4000, 0x3E0, 5},
    {kRowCycleTime, 0x4000, 0xFC00, 10},
    {kRowRefresh, 0x4298, 0x1FF0000, 16},
    {kRowCommandRate, 0x4004, 0xC0000000u, 30},
    {kRowFourActivate, 0x4004, 0xFF0, 4},
    {kRowCasWriteLatency, 0x4014, 0x3E0, 5},
    {kRowRowToRow, 0x4000, 0x3C000000, 26},
};

std::optional<uint32_t> ReadMchBar() {
  uint32_t base = 0;
  if (!Ring0::GetMchBar(&base)) return std::nullopt;
  return base;
}

// --- Boards 30 to 34: the older high-end platform -------------------------

using Ring0::PciAddress;
// The memory ratio: bus 255, device 10, function 1, register 0x98, bits 5:0.
constexpr uint32_t kRatioFunction = PciAddress(255, 10, 1);
// Only the low six bits of the register are kept as the ratio.
constexpr uint32_t kRatioRegister = 0x98;
// Bus 255, device 16 in the configuration window at 0xD0000000.
constexpr uint64_t kTimingWindow = 0xDFF80000u;
// Both tables are indexed by channel 0 to 3. For example, channel 2 is probed on device 15
// function 4 and its timings are read through device 16 function 0.
constexpr uint32_t kProbeFunction[4] = {2, 3, 4, 5};   // bus 255, device 15
constexpr uint32_t kTimingFunction[4] = {4, 5, 0, 1};  // bus 255, device 16
constexpr uint32_t kProbeRegisters[] = {0x80, 0x84, 0x88};
constexpr uint32_t kPopulatedBit = 1u << 14;

// A channel counts as populated if any of the three probe registers has bit 14 set. A failed read
// counts as not set.
bool ChannelPopulated(unsigned channel) {
  for (uint32_t reg : kProbeRegisters) {
    uint32_t value = 0;
    if (Ring0::ReadPciConfig(PciAddress(255, 15, kProbeFunction[channel]), reg, 4, &value) &&
        (value & kPopulatedBit) != 0)
      return true;
  }
  return false;
}

}  // namespace

// A closed driver, a short read and a field that really is 0 all give 0, and the caller cannot
// tell them apart.
uint32_t ReadPhysicalDwordField(uint64_t address, uint32_t shift, uint32_t mask) {
  if (!Ring0::IsOpen()) return 0;
  uint32_t dword = 0;
  if (Ring0::ReadPhysicalMemory(address, &dword) != 4) return 0;
  return (dword & mask) >> shift;
}

// Returns no value if there is no MCHBAR base or if the four-byte read at base + 0x5E00 fails.
std::optional<uint32_t> ReadMchBarMemoryClockWord() {
  const std::optional<uint32_t> base = ReadMchBar();
  uint32_t word = 0;
  if (!base || Ring0::ReadPhysicalMemory(*base + kMchBarRatio, &word) != 4) return std::nullopt;
  return word;
}

// Example: word 0x18 has ratio 8 and bit 4 set, so the multiplier is 1.0 and 100000000 Hz gives
// 800.0 MHz. Word 0x08 uses 1.33 and gives 1064.0 MHz. A ratio or base of 0 gives no clock.
std::optional<double> MchBarDramClockMhz(uint32_t word, double base_hz) {
  const uint32_t ratio = word & 0xF;
  if (base_hz == 0.0 || ratio == 0) return std::nullopt;
  const double multiplier = (word & 0x10) != 0 ? 1.0 : 1.33;
  return base_hz * multiplier * ratio / 1000000.0;
}

// Only board 7 scales the reader's kHz by base_hz / 100000000: 1333000 kHz with a base of
// 100000000 stays 1333.0 MHz. Any other board ignores base_hz.
std::optional<double> ReaderDramClockMhz(Tamber_Hardware::BoardModel board, uint32_t khz, double base_hz) {
  if (khz == 0) return std::nullopt;
  if (board != 7) return khz / 1000.0;
  if (base_hz == 0.0) return std::nullopt;
  return khz / 1000.0 * (base_hz / 100000000.0);
}

// If there is no application object, the page gets a null profile, so it has no processor and no
// mainboard.
CMemory::CMemory() : CMemory(AfxGetTamberApp() ? AfxGetTamberApp()->GetProfileManager() : nullptr) {}

CMemory::CMemory(Orlo_Utility::CProfile* profile) : Dialog(IDD), profile_(profile) {
  if (profile_) processor_ = profile_->GetProcessor();
  OnTimer([this](unsigned) { OnTimerTick(); });
  OnActivate([this](int state) { OnActivatePage(state); });
  OnCtlColor([](Tamber_UI::CtlColor& color) {
    // The four general values; the timing table keeps the default colour.
    if (color.kind == Tamber_UI::CTLCOLOR_STATIC && color.id != -1 && !(color.id >= 1305 && color.id <= 1329))
      color.SetTextColor(Tamber_UI::RGB(0, 0, 255));
  });
}

CMemory::~CMemory() = default;

void CMemory::DoDataExchange(Tamber_UI::DataExchange& dx) {
  Tamber_UI::DDX_Text(dx, IDC_TYPE, type_);
  Tamber_UI::DDX_Text(dx, IDC_CHANNELS, channels_);
  Tamber_UI::DDX_Text(dx, IDC_SIZE, size_);
  Tamber_UI::DDX_Text(dx, IDC_NB_FREQUENCY, nb_frequency_);
  // Labels and values alternate in the template, so each row's value control comes just after its
  // label: row 0 is kFirstRowLabel + 1 and row 1 is kFirstRowLabel + 3.
  for (int row = 0; row < kRows; ++row) Tamber_UI::DDX_Text(dx, kFirstRowLabel + 1 + 2 * row, RowValue(row));
}

bool CMemory::OnInitDialog() {
  Dialog::OnInitDialog();
  if (profile_) mainboard_ = dynamic_cast<Tamber_Hardware_Mainboard::Mainboard*>(profile_->GetMainboard());
  board_model_ = mainboard_ ? mainboard_->GetBoardModel() : Tamber_Hardware::kBoardNotRecognised;
  const Tamber_Hardware::SMBIOS* smbios = Tamber_Hardware::SMBIOS::GetInstance();

  // The reader has to exist before the type is set, because boards 0 to 17 take their type from
  // it.
  MakeReader();
  if (reader_) FillFromReader();

  // For boards 0 to 17 with no reader or a failed read, the type stays as it was. Boards from 23
  // up, and unrecognised boards, use the SMBIOS name.
  if (Between(board_model_, 0, 17)) {
    uint32_t code = 0;
    if (reader_ && reader_->GetValue(kMemoryType, &code)) type_ = Tamber_GUI::MemoryTypeText(code);
  } else if (Between(board_model_, 18, 22)) {
    type_ = "DDR4";
  } else if (smbios) {
    type_ = smbios->GetMemoryTypeName();
  }

  // These fills run after FillFromReader, and boards 7 to 22 never reach them, so for each model
  // only one source writes the table.
  if (Between(board_model_, 23, 29)) FillFromMchBar();
  if (Between(board_model_, 30, 34)) FillFromHighEndRegisters();

  if (smbios) size_ = Tamber_GUI::FormatMemorySize(smbios->GetMemoryTotal());

  if (processor_) {
    for (Tamber_Hardware::ISensor* sensor : processor_->GetSensors()) {
      // The first processor sensor of type Clock with index 1 is kept, and each timer tick shows
      // its value.
      if (sensor->GetSensorType() == Tamber_Hardware::SensorType::Clock && sensor->GetIndex() == 1) {
        nb_sensor_ = sensor;
        break;
      }
    }
  }
  UpdateData(false);
  return true;
}

void CMemory::MakeReader() {
  // Boards 7 to 10 get a reader only for the two microarchitectures checked here; any other leaves
  // reader_ empty, and so does any board past 22.
  if (Between(board_model_, 0, 6) || Between(board_model_, 11, 17)) {
    reader_ = std::make_unique<Z170Memory>();
  } else if (Between(board_model_, 7, 10)) {
    const auto* cpu = dynamic_cast<const Tamber_Hardware_CPU::GenericCPU*>(processor_);
    const auto microarchitecture = cpu ? cpu->GetMicroarchitecture() : Tamber_Hardware_CPU::kUnknown;
    if (microarchitecture == Tamber_Hardware_CPU::kSkylakeX) reader_ = std::make_unique<Zq33Memory>();
    if (microarchitecture == Tamber_Hardware_CPU::kKabyLakeX) reader_ = std::make_unique<Z170Memory>();
  } else if (Between(board_model_, 18, 22)) {
    reader_ = std::make_unique<Zq33Memory>();
  }
}

void CMemory::FillFromReader() {
  uint32_t channels = 0;
  // If the reader has no channel count, the SMBIOS slot mask is used instead. A count of 0 shows
  // as "Unknown".
  if (!reader_->GetValue(kChannelCount, &channels)) {
    const Tamber_Hardware::SMBIOS* smbios = Tamber_Hardware::SMBIOS::GetInstance();
    if (smbios)
      channels = Tamber_GUI::ChannelsFromSlotMask(smbios->GetMemorySlotMask(), smbios->GetMemoryDevices().size());
  }
  channels_ = Tamber_GUI::ChannelCountText(channels);

  ReaderDramClock();
  if (uint32_t ratio = 0; reader_->GetValue(kMemoryRatio, &ratio)) RowValue(kRowRatio) = Format("1:%d", ratio);

  uint32_t first_channel = 0;
  // Without a first channel, the timing rows and their labels keep what the template gave them.
  if (!reader_->GetValue(kFirstChannel, &first_channel)) return;
  std::vector<uint32_t> ids;
  reader_->GetTimingIds(ids);
  // At most 10 ids are shown, on rows 2 to 11, in the order the reader lists them.
  const size_t shown = std::min<size_t>(ids.size(), kMaxTimingIds);
  for (size_t i = 0; i < shown; ++i) {
    const int32_t id = static_cast<int32_t>(ids[i]);
    const int row = kFirstTimingRow + static_cast<int>(i);
    uint32_t value = 0;
    // An id whose value cannot be read keeps its row's template label and empty value.
    if (!reader_->GetChannelValue(static_cast<int32_t>(first_channel), id, &value)) continue;
    RowLabel(row).SetWindowText(reader_->GetTimingName(id).value_or(""));
    if (id == kCommandRate) {
      if (auto text = Tamber_GUI::CommandRateText(value)) RowValue(row) = *text;
    } else {
      RowValue(row) = Clocks(value);
    }
  }
  // The labels of rows beyond the last shown id are cleared.
  for (int row = kFirstTimingRow + static_cast<int>(shown); row < kRows; ++row) RowLabel(row).SetWindowText("");
}

// This runs at init and on every tick for boards 0 to 22. If the reader fails, the row keeps its
// previous text.
void CMemory::ReaderDramClock() {
  uint32_t khz = 0;
  if (!reader_ || !reader_->GetValue(kDramClock, &khz)) return;
  // Board 7 scales it by the base clock last set.
  const uint32_t bclk =
      board_model_ == 7 && mainboard_ ? mainboard_->GetBclk(Tamber_Hardware::ValueSource::Cached) : 0;
  if (const std::optional<double> mhz = ReaderDramClockMhz(board_model_, khz, bclk))
    RowValue(kRowDramClock) = Tamber_GUI::FormatMegahertz(*mhz);
}

Tamber_ICCS::IClock* CMemory::GetClock() const {
  // clock_ is set only by FillFromMchBar or FillFromHighEndRegisters; kNone gives no clock and
  // therefore no derived DRAM clock.
  switch (clock_) {
    case Clock::kClockLibrary: return Tamber_ICCS::IccLib::GetInstance();
    case Clock::kBoardChip: return Tamber_ICCS::SLG505YC264C::GetInstance();
    case Clock::kNone: break;
  }
  return nullptr;
}

std::optional<uint32_t> CMemory::ClockFrequency() const {
  Tamber_ICCS::IClock* clock = GetClock();
  Tamber_ICCS::ClockSettings settings;
  // Both a missing clock and a failed read of the base-clock usage give no frequency.
  if (!clock || clock->GetFrequency(Tamber_ICCS::kUsageBaseClock, &settings) != Tamber_ICCS::kClockOk)
    return std::nullopt;
  // A clock that reads 0 Hz is not known: no DRAM clock is derived from it.
  if (settings.frequency == 0) return std::nullopt;
  return settings.frequency;
}

void CMemory::FillFromMchBar() {
  const Tamber_Hardware::SMBIOS* smbios = Tamber_Hardware::SMBIOS::GetInstance();
  const uint8_t slots = smbios ? smbios->GetMemorySlotMask() : 0;
  // SMBIOS slot bits 1:0 mark channel 0 and bits 3:2 mark channel 1. For example, mask 0x4 means
  // channel 1 only, so "Single" is shown and the offset is 0x400.
  const bool channel0 = (slots & 0x3) != 0;
  const bool channel1 = (slots & 0xC) != 0;
  const int count = (channel0 ? 1 : 0) + (channel1 ? 1 : 0);
  // Without SMBIOS or any populated slot, channels_ keeps its earlier value and the offset is 0.
  if (count != 0) channels_ = Tamber_GUI::ChannelCountText(static_cast<uint32_t>(count));
  mchbar_channel_offset_ = !channel0 && channel1 ? kChannel1Offset : 0;

  const std::optional<uint32_t> base = ReadMchBar();
  if (!base) return;
  // The clock library is chosen only once an MCHBAR base exists, so later ticks use it.
  clock_ = Clock::kClockLibrary;
  MchBarDramClock(true);
  for (const MchBarTiming& timing : kMchBarTimings) {
    // Every timing comes from the same channel, chosen by the offset above.
    const uint32_t value = ReadPhysicalDwordField(*base + mchbar_channel_offset_ + timing.reg, timing.shift, timing.mask);
    if (timing.row == kRowCommandRate) {
      if (auto text = Tamber_GUI::CommandRateText(value)) RowValue(timing.row) = *text;
    } else {
      RowValue(timing.row) = Clocks(value);
    }
  }
  // This controller's write recovery is not read.
  RowLabel(kRowWriteRecovery).EnableWindow(false);
}

void CMemory::MchBarDramClock(bool with_ratio) {
  const std::optional<uint32_t> word = ReadMchBarMemoryClockWord();
  if (!word) return;
  const std::optional<uint32_t> hz = ClockFrequency();
  if (auto mhz = MchBarDramClockMhz(*word, hz.value_or(0))) RowValue(kRowDramClock) = Tamber_GUI::FormatMegahertz(*mhz);
  // The ratio is shown even when no clock can be derived; for example, word 0x18 shows "1:8".
  // Ticks pass false, so they refresh only the clock.
  if (with_ratio) RowValue(kRowRatio) = Format("1:%d", *word & 0xF);
}

void CMemory::FillFromHighEndRegisters() {
  // The board clock chip is chosen even when the ratio read below fails. In that case
  // HighEndDramClock returns at once on later ticks.
  clock_ = Clock::kBoardChip;
  if (Ring0::IsOpen()) {
    uint32_t request = 0;
    if (Ring0::ReadPciConfig(kRatioFunction, kRatioRegister, 4, &request)) {
      high_end_ratio_ = request & 0x3F;
      high_end_ratio_read_ = true;
      HighEndDramClock();
      RowValue(kRowRatio) = Format("1:%d", high_end_ratio_);
    }
  }

  uint32_t populated = 0;
  // Each populated channel overwrites the same rows, so the table ends up showing the last
  // populated channel.
  for (unsigned channel = 0; channel < 4; ++channel) {
    if (!ChannelPopulated(channel)) continue;
    ++populated;
    // The function number goes at bit 12: channel 0 uses function 4, giving 0xDFF84000.
    const uint64_t window = kTimingWindow | uint64_t{kTimingFunction[channel]} << 12;
    uint32_t dword = 0;
    if (Ring0::ReadPhysicalMemory(window + 0x200, &dword) == 4) {
      RowValue(kRowCasLatency) = Clocks(dword >> 9 & 0x1F);
      RowValue(kRowRasToCas) = Clocks(dword & 0x1F);
      RowValue(kRowPrecharge) = Clocks(dword >> 5 & 0xF);
      RowValue(kRowCycleTime) = Clocks(dword >> 19 & 0x3F);
    }
    if (Ring0::ReadPhysicalMemory(window + 0x214, &dword) == 4) RowValue(kRowRefresh) = Clocks(dword >> 15 & 0x3FF);
    if (Ring0::ReadPhysicalMemory(window + 0x204, &dword) == 4)
      RowValue(kRowCommandRate) = *Tamber_GUI::CommandRateText(dword >> 30, true);
  }
  // If no channel is populated, channels_ keeps its earlier value.
  if (populated != 0) channels_ = Tamber_GUI::ChannelCountText(populated);
}

void CMemory::HighEndDramClock() {
  if (!high_end_ratio_read_) return;
  // ClockFrequency returns a value only when GetClock returned a clock, so clock below is not
  // null.
  const std::optional<uint32_t> hz = ClockFrequency();
  if (!hz) return;
  Tamber_ICCS::IClock* clock = GetClock();
  // In single precision, in this order.
  const float mhz = static_cast<float>(*hz) * 2.0f * clock->GetStrapRatio() * static_cast<float>(high_end_ratio_) /
                    3000000.0f;
  // A clock of 0 (a ratio of 0) is no clock: the field keeps what it held.
  if (mhz == 0.0f) return;
  RowValue(kRowDramClock) = Tamber_GUI::FormatMegahertz(mhz);
}

void CMemory::OnTimerTick() {
  // The sensor value is refreshed on every tick, whatever the board model.
  if (nb_sensor_) nb_frequency_ = Tamber_GUI::FormatMegahertz(nb_sensor_->GetValue());
  // The ranges match those used at init; unrecognised boards refresh only the sensor.
  if (Between(board_model_, 0, 22)) {
    ReaderDramClock();
  } else if (Between(board_model_, 23, 29)) {
    MchBarDramClock(false);
  } else if (Between(board_model_, 30, 34)) {
    HighEndDramClock();
  }
  // Every field is pushed again, including the ones filled only at init.
  UpdateData(false);
}

void CMemory::OnActivatePage(int state) {
  // Activation runs one tick at once, so the values are current before the first period ends. The
  // check on timer_ stops a second timer from starting.
  if (state == Tamber_UI::WA_ACTIVE && timer_ == 0) {
    OnTimerTick();
    timer_ = SetTimer(kTimer, kPeriodMs);
  } else if (state == Tamber_UI::WA_INACTIVE) {
    if (timer_ != 0) KillTimer(timer_);
    timer_ = 0;
  }
}
