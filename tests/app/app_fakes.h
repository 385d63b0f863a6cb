/*
 * Test doubles for the hardware model: a hardware whose Update appends its name to a shared log, a
 * group that owns the hardware it is given but lists only some of it, and an observer that logs
 * each notification with its name.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/subject.h"
#include "hardware/model/hardware.h"
#include "hardware/model/igroup.h"

namespace Tamber_App_Testing {

// A hardware that logs its updates.
class LoggingHardware : public Tamber_Hardware::Hardware {
 public:
  // The identifier is built from the name alone; log is held by reference, so the vector must
  // outlive the object.
  LoggingHardware(std::string name, Tamber_Hardware::HardwareType type, Tamber_Hardware::ISettings* settings,
                  std::vector<std::string>& log)
      : Hardware(name, Tamber_Hardware::Identifier({name}), settings), name_(std::move(name)), type_(type), log_(log) {}

  Tamber_Hardware::HardwareType GetHardwareType() const override { return type_; }
  void Update() override { log_.push_back(name_); }
  // Adds sub to the base's sub-hardware list without taking ownership of it.
  void AddSub(Tamber_Hardware::IHardware* sub) { SubHardwareList().push_back(sub); }

 private:
  std::string name_;
  Tamber_Hardware::HardwareType type_;
  std::vector<std::string>& log_;
};

// A group holding the hardware it is given.
class HoldingGroup : public Tamber_Hardware::IGroup {
 public:
  // Every held hardware is owned and lives as long as the group; passing listed as false keeps it
  // alive but leaves it out of GetHardware.
  void Hold(std::unique_ptr<Tamber_Hardware::IHardware> hardware, bool listed = true) {
    if (listed) listed_.push_back(hardware.get());
    owned_.push_back(std::move(hardware));
  }
  std::vector<Tamber_Hardware::IHardware*> GetHardware() const override { return listed_; }
  void GetReport(std::string&) override {}
  void Close() override {}

 private:
  std::vector<std::unique_ptr<Tamber_Hardware::IHardware>> owned_;
  std::vector<Tamber_Hardware::IHardware*> listed_;
};

// An observer that logs what it is told, with its name.
class LoggingObserver : public Orlo_Utility::IObserver {
 public:
  LoggingObserver(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  // Each entry is the name, a space and the event, for example "a loaded".
  void OnProfileLoaded() override { log_.push_back(name_ + " loaded"); }
  void OnApply() override { log_.push_back(name_ + " apply"); }
  void OnSuspend() override { log_.push_back(name_ + " suspend"); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

}  // namespace Tamber_App_Testing
