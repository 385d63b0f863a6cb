#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/model/identifier.h"
#include "hardware/types.h"

namespace Tamber_Hardware {
class IHardware;
class ISensor;
class ISettings;
class IControl;
}  // namespace Tamber_Hardware

namespace Tamber_Hardware_Voltage {

// One processor voltage plane (IA cores, GT, ring or mesh) as one setting:
// a target row and an offset row under one mode, 0 Adaptive or 1 Override,
// applied together.
class IComboVoltage {
 public:
  virtual ~IComboVoltage() = default;
  virtual int GetTargetMode(Tamber_Hardware::ValueSource source) = 0;
  // Sets the cached mode only.
  virtual void SetTargetMode(int mode) = 0;
  virtual Tamber_Hardware::ISensor* GetTargetSensor(int mode) const = 0;
  virtual Tamber_Hardware::ISensor* GetActiveTargetSensor() const = 0;
  virtual Tamber_Hardware::ISensor* GetOffsetSensor(int mode) const = 0;
  virtual Tamber_Hardware::ISensor* GetActiveOffsetSensor() const = 0;
  virtual void AddSensor(Tamber_Hardware::ISensor* sensor) = 0;
  // Writes the plane's rows for `mode`; true when every counted write
  // succeeded, and then the mode is cached and saved.
  virtual bool Apply(float target_volts, float offset_volts, int mode) = 0;
};

// Every writable voltage of one family of boards: the processor's control
// sensors and the board's voltage and control sensors that carry a
// control, the plane controls paired into combos and the rest sorted by
// name.
class IVoltage {
 public:
  virtual ~IVoltage() = default;
  // Collects once, after the computer has been opened.
  virtual void Build() = 0;
  // The combos in the order they were made.
  virtual const std::vector<IComboVoltage*>& GetComboVoltages() const = 0;
  // Every other collected sensor, sorted by name.
  virtual const std::vector<Tamber_Hardware::ISensor*>& GetOtherSensors() const = 0;
};

// Ordinal less-than of the names as UTF-16 code units (a prefix first).
bool CompareSensorNames(const Tamber_Hardware::ISensor* a, const Tamber_Hardware::ISensor* b);

// The processor's microarchitecture code; 0 for anything but a processor.
int32_t MicroarchitectureOf(const Tamber_Hardware::IHardware* processor);

// A plane's combo: target and offset rows chosen by their controls' mode
// codes; the mode starts from the override bit of the plane's domain word
// (mailbox command 0x10) unless a mode was saved.
class ComboVoltage final : public IComboVoltage {
 public:
  ComboVoltage(const Tamber_Hardware::Identifier& parent, Tamber_Hardware::ISettings* settings,
               Tamber_Hardware_CPU::VoltagePlane plane, const Tamber_Hardware::IHardware* processor);

  int GetTargetMode(Tamber_Hardware::ValueSource source) override;
  void SetTargetMode(int mode) override { mode_ = mode; }
  Tamber_Hardware::ISensor* GetTargetSensor(int mode) const override;
  Tamber_Hardware::ISensor* GetActiveTargetSensor() const override { return GetTargetSensor(mode_); }
  Tamber_Hardware::ISensor* GetOffsetSensor(int mode) const override;
  Tamber_Hardware::ISensor* GetActiveOffsetSensor() const override { return GetOffsetSensor(mode_); }
  void AddSensor(Tamber_Hardware::ISensor* sensor) override;
  bool Apply(float target_volts, float offset_volts, int mode) override;

  const Tamber_Hardware::Identifier& GetIdentifier() const { return identifier_; }
  const std::vector<Tamber_Hardware::ISensor*>& GetSensors() const { return sensors_; }

 private:
  Tamber_Hardware::ISensor* FindByCode(std::initializer_list<int> codes) const;

  Tamber_Hardware::Identifier identifier_;
  Tamber_Hardware::ISettings* settings_;
  Tamber_Hardware_CPU::VoltagePlane plane_;
  int mode_ = 0;
  std::vector<Tamber_Hardware::ISensor*> sensors_;
  const Tamber_Hardware::IHardware* processor_;
};

// The IA-core combo of a Kaby Lake-X board set: three fixed rows, adaptive
// target (codes 7, 8), offset (9, 10) and override target (11, 12); no
// offset row in Override mode.
class Zq12IAComboVoltage final : public IComboVoltage {
 public:
  Zq12IAComboVoltage(const Tamber_Hardware::Identifier& parent, Tamber_Hardware::ISettings* settings);

  int GetTargetMode(Tamber_Hardware::ValueSource source) override;
  void SetTargetMode(int mode) override { mode_ = mode; }
  Tamber_Hardware::ISensor* GetTargetSensor(int mode) const override;
  Tamber_Hardware::ISensor* GetActiveTargetSensor() const override { return GetTargetSensor(mode_); }
  Tamber_Hardware::ISensor* GetOffsetSensor(int mode) const override;
  Tamber_Hardware::ISensor* GetActiveOffsetSensor() const override { return GetOffsetSensor(mode_); }
  void AddSensor(Tamber_Hardware::ISensor* sensor) override;
  bool Apply(float target_volts, float offset_volts, int mode) override;

  const Tamber_Hardware::Identifier& GetIdentifier() const { return identifier_; }

 private:
  Tamber_Hardware::Identifier identifier_;
  Tamber_Hardware::ISettings* settings_;
  int mode_ = 0;
  Tamber_Hardware::ISensor* adaptive_ = nullptr;
  Tamber_Hardware::ISensor* offset_ = nullptr;
  Tamber_Hardware::ISensor* override_ = nullptr;
};

// What the three board sets share: the collection, the combo lists and the
// sort; each set says which codes go to which combo.
class BoardVoltageSet : public IVoltage {
 public:
  void Build() override;
  const std::vector<IComboVoltage*>& GetComboVoltages() const override { return combos_; }
  const std::vector<Tamber_Hardware::ISensor*>& GetOtherSensors() const override { return others_; }
  const Tamber_Hardware::Identifier& GetIdentifier() const { return identifier_; }

 protected:
  BoardVoltageSet(const char* name, Tamber_Hardware::ISettings* settings, Tamber_Hardware::IHardware* processor,
                  Tamber_Hardware::IHardware* mainboard);

  // The set's rule: a sensor with a control, by its control's code.
  virtual void AddSensor(Tamber_Hardware::ISensor* sensor, int code) = 0;
  // Adds the sensor to `slot`'s combo, made by `make` (and listed) on first
  // use.
  template <class Make>
  void AddToCombo(std::unique_ptr<IComboVoltage>& slot, Tamber_Hardware::ISensor* sensor, Make make) {
    if (!slot) {
      slot = make();
      combos_.push_back(slot.get());
    }
    slot->AddSensor(sensor);
  }
  void AddOther(Tamber_Hardware::ISensor* sensor) { others_.push_back(sensor); }
  std::unique_ptr<ComboVoltage> MakeCombo(Tamber_Hardware_CPU::VoltagePlane plane) const {
    return std::make_unique<ComboVoltage>(identifier_, settings_, plane, processor_);
  }

  Tamber_Hardware::IHardware* processor_;
  Tamber_Hardware::IHardware* mainboard_;
  std::unique_ptr<IComboVoltage> ia_combo_;
  std::unique_ptr<IComboVoltage> second_combo_;
  Tamber_Hardware::Identifier identifier_;
  Tamber_Hardware::ISettings* settings_;

 private:
  void Collect(Tamber_Hardware::ISensor* sensor);
  std::vector<IComboVoltage*> combos_;
  std::vector<Tamber_Hardware::ISensor*> others_;
};

// Board models 0 to 6 and 11 to 17: IA cores and GT.
class Zq06Voltage final : public BoardVoltageSet {
 public:
  Zq06Voltage(Tamber_Hardware::ISettings* settings, Tamber_Hardware::IHardware* processor,
              Tamber_Hardware::IHardware* mainboard);

 private:
  void AddSensor(Tamber_Hardware::ISensor* sensor, int code) override;
};

// Board models 9 and 10: IA cores and ring/mesh.
class Zq10Voltage final : public BoardVoltageSet {
 public:
  Zq10Voltage(Tamber_Hardware::ISettings* settings, Tamber_Hardware::IHardware* processor,
              Tamber_Hardware::IHardware* mainboard);

 private:
  void AddSensor(Tamber_Hardware::ISensor* sensor, int code) override;
};

// Board models 7 and 8: IA cores, whose combo a Kaby Lake-X processor
// makes three-rowed, and ring/mesh.
class Zq12Voltage final : public BoardVoltageSet {
 public:
  Zq12Voltage(Tamber_Hardware::ISettings* settings, Tamber_Hardware::IHardware* processor,
              Tamber_Hardware::IHardware* mainboard);

 private:
  void AddSensor(Tamber_Hardware::ISensor* sensor, int code) override;
};

// The set a board model takes; null for the boards without one (18 to 36).
std::unique_ptr<IVoltage> MakeBoardVoltageSet(Tamber_Hardware::BoardModel board, Tamber_Hardware::ISettings* settings,
                                              Tamber_Hardware::IHardware* processor,
                                              Tamber_Hardware::IHardware* mainboard);

}  // namespace Tamber_Hardware_Voltage
