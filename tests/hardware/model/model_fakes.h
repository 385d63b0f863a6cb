/*
 * Test doubles for the model tests. TestHardware is a Hardware with nothing to update, whose type
 * is chosen at construction, and it exposes SubHardwareList so tests can attach sub-hardware.
 * RecordingVisitor appends one log entry per visit: the identifier text for a hardware and a fixed
 * word otherwise. FakeControl and FakeGroup report their deletion, and FakeGroup also reports
 * Close, through a callback or a shared log, so tests can see when an owner destroys them.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hardware/model/control.h"
#include "hardware/model/element.h"
#include "hardware/model/hardware.h"
#include "hardware/model/igroup.h"

namespace Tamber_Hardware::Testing {

// A hardware with nothing to read.
class TestHardware : public Hardware {
 public:
  // The name and identifier go straight to Hardware, which also reads a saved name from settings;
  // the type defaults to SuperIO.
  TestHardware(std::string_view name, Identifier identifier, ISettings* settings,
               HardwareType type = HardwareType::SuperIO)
      : Hardware(name, std::move(identifier), settings), type_(type) {}

  HardwareType GetHardwareType() const override { return type_; }
  void Update() override {}

  using Hardware::SubHardwareList;

 private:
  HardwareType type_;
};

// Writes what happens to it into a shared log.
class RecordingVisitor : public IVisitor {
 public:
  // Holds the log by reference, so the vector must outlive the visitor.
  explicit RecordingVisitor(std::vector<std::string>& log) : log_(log) {}
  void VisitComputer(IComputer*) override { log_.push_back("computer"); }
  // Logs the identifier text, so a test can tell which hardware was visited.
  void VisitHardware(IHardware* hardware) override { log_.push_back(hardware->GetIdentifier().ToString()); }
  void VisitSensor(ISensor*) override { log_.push_back("sensor"); }
  void VisitParameter(IParameter*) override { log_.push_back("parameter"); }

 private:
  std::vector<std::string>& log_;
};

// A control that only reports its own deletion.
class FakeControl : public IControl {
 public:
  // The identifier is the sensor's plus control/Fake, for example
  // /intelcpu/0/voltage/0/control/Fake in the sensor test.
  FakeControl(const Identifier& sensor, std::function<void()> on_delete)
      : identifier_(sensor, {"control", "Fake"}), on_delete_(std::move(on_delete)) {}
  // on_delete_ must be callable, and anything it captures must still be alive when the control is
  // destroyed.
  ~FakeControl() override { on_delete_(); }

  const Identifier& GetIdentifier() const override { return identifier_; }
  ControlMode GetControlMode() override { return 0; }
  void SetControlMode(ControlMode) override {}
  float GetValue(ValueSource) override { return 0.0f; }
  bool SetDefault() override { return false; }
  float GetMinValue() const override { return 0.0f; }
  float GetMaxValue() const override { return 0.0f; }
  bool SetSoftwareValue(float) override { return false; }
  const std::vector<VoltageRegPair>& GetVoltageTable() const override { return table_; }

 private:
  Identifier identifier_;
  std::function<void()> on_delete_;
  // One entry, so GetVoltageTable returns a non-empty table that lives as long as the control.
  std::vector<VoltageRegPair> table_{{1000, 0x10}};
};

// A group that owns test hardware and logs Close and its deletion.
class FakeGroup : public IGroup {
 public:
  FakeGroup(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  // Logs deletion, so a test can check that Close comes before it and in which order groups go.
  ~FakeGroup() override { log_.push_back(name_ + " deleted"); }

  // Adds a hardware /<name>/<index>, owned by the group.
  TestHardware* AddHardware(ISettings* settings) {
    // The index is the current count, giving /<name>/0, then /<name>/1 and so on. The group's name
    // is also each hardware's default name.
    hardware_.push_back(std::make_unique<TestHardware>(
        name_, Identifier({name_, std::to_string(hardware_.size())}), settings));
    return hardware_.back().get();
  }

  // The pointers stay valid only while the group lives.
  std::vector<IHardware*> GetHardware() const override {
    std::vector<IHardware*> list;
    for (const auto& hardware : hardware_) list.push_back(hardware.get());
    return list;
  }
  void GetReport(std::string&) override {}
  void Close() override { log_.push_back(name_ + " closed"); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  std::vector<std::unique_ptr<TestHardware>> hardware_;
};

}  // namespace Tamber_Hardware::Testing
