#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "hardware/model/control.h"
#include "hardware/model/identifier.h"

namespace Tamber_Hardware {

class ISensor;
class ISettings;

// Where the voltage controls differ in their common behaviour. Every control
// class is one of these rows; the shared body below reads it.
struct ControlPolicy {
  // SetControlMode saves the code every time (else only when it changed).
  bool save_mode_always;
  // SetDefault sets mode 0 before its write (else the mode stays).
  bool default_resets_mode;
  // A successful write sets mode 1 (else the current mode is set again).
  bool write_sets_mode_one;
  // A read-back that fails or matches no entry gives the default value (else
  // the cached value).
  bool fallback_to_default;
  // GetValue(Settings) also reloads the saved mode into the control.
  bool settings_read_reloads_mode;
};

// Chip controls without a default mode: 0 and 1, saved when changed.
inline constexpr ControlPolicy kResettingPolicy{false, true, true, false, false};
// The same, saving the mode at every SetControlMode.
inline constexpr ControlPolicy kResettingSaveAlwaysPolicy{true, true, true, false, false};
// Chip controls with a default mode from the board table: the mode is kept
// and saved again at every write.
inline constexpr ControlPolicy kKeepingPolicy{true, false, false, false, false};
// As kKeepingPolicy, falling back to the default value on a failed read-back.
inline constexpr ControlPolicy kKeepingDefaultFallbackPolicy{true, false, false, true, false};
// The processor voltage controls.
inline constexpr ControlPolicy kProcessorPolicy{true, false, false, false, true};

// The modes a control may hold: its own pair. Resetting controls hold 0 and
// 1; a control with a default mode holds that mode's pair (0 alone; 6 alone;
// 2/3, 4/5, 7/8, 9/10, ... 29/30). A code outside the pair is refused where
// it is set and treated as absent where it is loaded.
std::vector<ControlMode> ControlModePair(const ControlPolicy& policy, ControlMode default_mode);

// Requested volts as integer millivolts: floor(volts × 1000 + 0.5), the
// product in single precision, the addition and floor in double. None for a
// value that is not finite or whose millivolts do not fit 32 bits.
std::optional<int32_t> VoltsToMillivolts(float volts);

// The shared body of every voltage control: identifier, settings keys,
// value and mode persistence, the software-value write, the default, the
// three value sources and the table lookups. A control class gives its
// policy, its range, its table, the write of integer millivolts and its
// read-back.
class VoltageControl : public IControl {
 public:
  struct Range {
    int32_t minimum_mv;
    int32_t maximum_mv;
    int32_t default_mv;
    ControlMode default_mode;  // 0 for the classes without one
  };

  const Identifier& GetIdentifier() const override { return identifier_; }
  ControlMode GetControlMode() override { return mode_; }
  void SetControlMode(ControlMode mode) override;
  float GetValue(ValueSource source) override;
  bool SetDefault() override;
  float GetMinValue() const override { return minimum_; }
  float GetMaxValue() const override { return maximum_; }
  bool SetSoftwareValue(float volts) override;
  const std::vector<VoltageRegPair>& GetVoltageTable() const override { return table_; }

  const ControlPolicy& GetPolicy() const { return policy_; }
  float GetDefaultValue() const { return default_; }
  int32_t GetMinimumMillivolts() const { return minimum_mv_; }
  int32_t GetMaximumMillivolts() const { return maximum_mv_; }
  bool HoldsMode(ControlMode mode) const;

 protected:
  // Builds the identifier (the sensor's + "control" + `name`) and loads value
  // and mode from the settings. Nothing reaches the hardware here. `table`
  // must not be empty.
  VoltageControl(const ISensor& sensor, std::string_view name, ISettings* settings, const ControlPolicy& policy,
                 const Range& range, std::vector<VoltageRegPair> table);

  // Writes integer millivolts; true when the hardware took them. A class
  // checks the range and refuses anything it cannot write before any access.
  virtual bool WriteVoltage(int32_t millivolts) = 0;
  // The millivolts of the table entry the hardware holds; none when the read
  // fails or no entry matches.
  virtual std::optional<int32_t> ReadBack() = 0;

  bool InRange(int32_t millivolts) const { return millivolts >= minimum_mv_ && millivolts <= maximum_mv_; }
  // The last entry at or below `millivolts`; the first entry for anything
  // below it.
  const VoltageRegPair& FloorEntry(int32_t millivolts) const;
  // The first entry whose code, masked, equals `code`.
  std::optional<int32_t> FindCode(uint32_t code, uint16_t mask = 0xFFFF) const;
  // Sets the mode field without saving it (read-backs that learn the mode).
  void SetModeInMemory(ControlMode mode) { mode_ = mode; }
  ControlMode mode() const { return mode_; }
  int32_t default_mv() const { return default_mv_; }

 private:
  void SaveValue(float volts);
  void SaveMode();
  std::string Key(std::string_view part) const;

  Identifier identifier_;
  ISettings* settings_;  // not owned
  ControlPolicy policy_;
  std::vector<ControlMode> modes_;
  ControlMode mode_;
  float value_;
  float minimum_;
  float maximum_;
  float default_;
  int32_t minimum_mv_;
  int32_t maximum_mv_;
  int32_t default_mv_;
  std::vector<VoltageRegPair> table_;
};

// Appends every value first, first + step, ... up to `last` whose code
// differs from the code of the entry appended last (every value when
// `unique_codes` is false).
template <class CodeOf>
std::vector<VoltageRegPair> BuildVoltageTable(int32_t first, int32_t last, int32_t step, bool unique_codes,
                                              CodeOf code_of) {
  std::vector<VoltageRegPair> table;
  if (step <= 0) step = 1;
  for (int64_t mv = first; mv <= last; mv += step) {
    const auto code = static_cast<uint16_t>(code_of(static_cast<int32_t>(mv)));
    if (!unique_codes || table.empty() || table.back().code != code)
      table.push_back({static_cast<int32_t>(mv), code});
  }
  if (table.empty()) table.push_back({first, static_cast<uint16_t>(code_of(first))});
  return table;
}

}  // namespace Tamber_Hardware
