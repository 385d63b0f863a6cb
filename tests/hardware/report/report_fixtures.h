/*
 * Test hardware and groups for the report tests. ReportHardware owns its sensors and sub-hardware
 * in unique_ptr vectors and registers each with the Hardware base, sensors through ActivateSensor
 * and sub-hardware through SubHardwareList, so the report finds them. Its GetReport, like
 * ReportGroup's, appends a fixed section string. ReportGroup owns its hardware and lists it
 * through GetHardware.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hardware/model/hardware.h"
#include "hardware/model/igroup.h"
#include "hardware/model/sensor.h"

namespace Tamber_Hardware::Testing {

// A hardware with sensors and sub-hardware it owns, and a fixed report
// section.
class ReportHardware : public Hardware {
 public:
  // The settings pointer is kept so that sensors and sub-hardware added later share the same
  // store.
  ReportHardware(std::string_view name, Identifier identifier, ISettings* settings, std::string section = "")
      : Hardware(name, std::move(identifier), settings), settings_(settings), section_(std::move(section)) {}

  HardwareType GetHardwareType() const override { return HardwareType::Mainboard; }
  void Update() override {}
  // Appends instead of replacing, so the sections of several hardware add up in one report.
  void GetReport(std::string& report) override { report += section_; }
  void SetSection(std::string section) { section_ = std::move(section); }

  // An active sensor; `descriptions` null gives a sensor without parameters.
  Sensor& AddSensor(std::string_view name, int index, SensorType type,
                    const std::vector<ParameterDescription>* descriptions = nullptr) {
    // The sensor is stored first, so the base only receives a pointer owned by sensors_. The
    // vector moves unique_ptrs, not sensors, so that pointer survives later additions.
    sensors_.push_back(descriptions ? std::make_unique<Sensor>(name, index, type, this, *descriptions, settings_)
                                    : std::make_unique<Sensor>(name, index, type, this, settings_));
    ActivateSensor(sensors_.back().get());
    return *sensors_.back();
  }

  ReportHardware& AddSubHardware(std::string_view name, Identifier identifier, std::string section = "") {
    // Sub-hardware shares this hardware's store, and the pointer given to SubHardwareList stays
    // valid while this hardware lives.
    sub_.push_back(std::make_unique<ReportHardware>(name, std::move(identifier), settings_, std::move(section)));
    SubHardwareList().push_back(sub_.back().get());
    return *sub_.back();
  }

 private:
  ISettings* settings_;
  std::string section_;
  std::vector<std::unique_ptr<Sensor>> sensors_;
  std::vector<std::unique_ptr<ReportHardware>> sub_;
};

// A group owning report hardware, with a fixed section of its own.
class ReportGroup : public IGroup {
 public:
  explicit ReportGroup(std::string section = "") : section_(std::move(section)) {}

  ReportHardware& AddHardware(std::string_view name, Identifier identifier, ISettings* settings,
                              std::string section = "") {
    // The group owns the hardware; the returned reference stays valid as long as the group.
    hardware_.push_back(std::make_unique<ReportHardware>(name, std::move(identifier), settings, std::move(section)));
    return *hardware_.back();
  }

  std::vector<IHardware*> GetHardware() const override {
    std::vector<IHardware*> list;
    for (const auto& h : hardware_) list.push_back(h.get());
    return list;
  }
  void GetReport(std::string& report) override { report += section_; }
  // Nothing to release, since the hardware goes with the group.
  void Close() override {}

 private:
  std::string section_;
  std::vector<std::unique_ptr<ReportHardware>> hardware_;
};

}  // namespace Tamber_Hardware::Testing
