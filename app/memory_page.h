#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hardware/types.h"
#include "ui/dialog.h"

namespace Orlo_Utility {
class CProfile;
}
namespace Tamber_Hardware {
class IHardware;
class ISensor;
}
namespace Tamber_Hardware_Memory {
class IMemory;
}
namespace Tamber_Hardware_Mainboard {
class Mainboard;
}
namespace Tamber_ICCS {
class IClock;
}

// Reads the physical dword at `address` through the driver and answers
// (dword & mask) >> shift: the mask is applied first, in place. 0 when the
// driver is not open or the read fails.
uint32_t ReadPhysicalDwordField(uint64_t address, uint32_t shift, uint32_t mask);

// The DRAM clock rule both pages follow: a base clock that is not known (0),
// a ratio of 0 or a clock of 0 gives no clock rather than 0 MHz, and the
// field is not written.
//
// The memory-clock word in the host bridge's MCHBAR window (+0x5E00: the
// ratio in bits 3:0, the 100 MHz reference in bit 4, else 133 MHz); none
// when the window or the word cannot be read.
std::optional<uint32_t> ReadMchBarMemoryClockWord();
// The DRAM clock in MHz that word gives at a base clock of `base_hz`.
std::optional<double> MchBarDramClockMhz(uint32_t word, double base_hz);
// A memory reader's DRAM clock (kHz) in MHz on board `board`: board 7
// scales it by a base clock of `base_hz` against its 100 MHz, the others
// take it as it is. None for a clock of 0 (the reader's ratio or base clock
// was 0), and on board 7 for a base clock of 0.
std::optional<double> ReaderDramClockMhz(Tamber_Hardware::BoardModel board, uint32_t khz, double base_hz);

// The "Memory" page (template 203): memory type, channels, total size and
// the uncore clock, and a table of the DRAM clock, the memory ratio and up
// to ten timings. Boards whose memory controller has a reader take all of
// it from the reader; the Haswell and Broadwell boards (23 to 29) read the
// controller's MCHBAR registers, the older high-end boards (30 to 34) its
// PCI registers and configuration window. The clocks are refreshed once a
// second while the page is shown.
class CMemory : public Tamber_UI::Dialog {
 public:
  static constexpr int IDD = 203;
  static constexpr unsigned kTimer = 1;
  static constexpr unsigned kPeriodMs = 1000;
  static constexpr int kRows = 12;
  static constexpr int kFirstRowLabel = 1305;  // row r: label 1305 + 2r, value 1306 + 2r

  // The mainboard and processor of the application's profile manager.
  CMemory();
  explicit CMemory(Orlo_Utility::CProfile* profile);
  ~CMemory() override;

  // The handlers, as the messages reach them.
  void OnTimerTick();
  void OnActivatePage(int state);

  // The reader the page made (null for none).
  Tamber_Hardware_Memory::IMemory* GetReader() const { return reader_.get(); }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(Tamber_UI::DataExchange& dx) override;

 private:
  enum class Clock { kNone, kClockLibrary, kBoardChip };

  void MakeReader();
  void FillFromReader();
  void FillFromMchBar();
  void FillFromHighEndRegisters();
  // Row 0 from the reader's DRAM clock.
  void ReaderDramClock();
  // Row 0 from the MCHBAR ratio register; row 1 too when `with_ratio`.
  void MchBarDramClock(bool with_ratio);
  // Row 0 from the ratio read at initialisation and the board's clock chip.
  void HighEndDramClock();
  // The base clock's frequency in Hz from the remembered clock, when the
  // query succeeds.
  std::optional<uint32_t> ClockFrequency() const;
  Tamber_ICCS::IClock* GetClock() const;

  std::string& RowValue(int row) { return values_[static_cast<size_t>(row)]; }
  Tamber_UI::Control RowLabel(int row) const { return GetDlgItem(kFirstRowLabel + 2 * row); }

  Orlo_Utility::CProfile* profile_;
  std::string type_, channels_, size_, nb_frequency_;
  std::array<std::string, kRows> values_;
  Tamber_Hardware_Mainboard::Mainboard* mainboard_ = nullptr;
  Tamber_Hardware::IHardware* processor_ = nullptr;
  Tamber_Hardware::BoardModel board_model_ = Tamber_Hardware::kBoardNotRecognised;
  std::unique_ptr<Tamber_Hardware_Memory::IMemory> reader_;
  // The clock generator of boards 23 to 34: the process-wide instance is
  // asked for at each use, never kept.
  Clock clock_ = Clock::kNone;
  Tamber_Hardware::ISensor* nb_sensor_ = nullptr;
  uint32_t high_end_ratio_ = 0;
  bool high_end_ratio_read_ = false;
  uint64_t mchbar_channel_offset_ = 0;
  unsigned timer_ = 0;
};
