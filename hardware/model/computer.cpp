#include "hardware/model/computer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "hardware/clock/clock_release.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/element.h"
#include "hardware/smbios/smbios.h"
#include "hardware/model/ihardware.h"
#include "hardware/report/report.h"
#include "hardware/smbus/smbus.h"

namespace Tamber_Hardware {

Computer::Computer(std::unique_ptr<ISettings> settings)
    : settings_(settings ? std::move(settings) : std::make_unique<Settings>()) {}

Computer::~Computer() {
  // The groups' hardware may still refer to the store: groups go first.
  groups_.clear();
  hardware_.clear();
  settings_.reset();
}

void Computer::Open() {
  if (open_) return;
  ObtainSmbios();
  OpenDriver();
  if (cpu_.enabled) CreateGroup(cpu_);
  if (mainboard_.enabled) CreateGroup(mainboard_);
  open_ = true;
}

void Computer::Close(bool remove_driver) {
  if (!open_) return;
  RemoveAllGroups();
  CloseDriver(remove_driver);
  ReleaseSmbios();
  ReleaseSmbus();
  ReleaseClockGenerators();
  open_ = false;
}

void Computer::ObtainSmbios() { smbios_ = SMBIOS::GetInstance(); }

void Computer::OpenDriver() {
  // The application has opened the driver before, so the result is not
  // examined here; this call only creates or opens the ISA-bus mutex again.
  Ring0::Open();
}

void Computer::RemoveAllGroups() {
  // Always the last one, so the mainboard group goes before the processor
  // group.
  while (!groups_.empty()) Remove(groups_.back().get());
}

void Computer::CloseDriver(bool remove_driver) { Ring0::Close(remove_driver); }

void Computer::ReleaseSmbios() {
  smbios_ = nullptr;
  SMBIOS::Release();
}

void Computer::ReleaseSmbus() { SMBus::DeleteInstance(); }

void Computer::ReleaseClockGenerators() {
  // The clock-library client, then the clock generators, each when it
  // exists. The Zq19 generator lives until the process ends; it keeps no
  // SMBus object, so the one deleted above cannot be reached through it.
  Tamber_ICCS::ReleaseClockInstances();
}

void Computer::SetCPUEnabled(bool enabled) { SetGroupEnabled(cpu_, enabled); }

void Computer::SetMainboardEnabled(bool enabled) { SetGroupEnabled(mainboard_, enabled); }

void Computer::SetCPUGroupFactory(GroupFactory factory) { cpu_.factory = std::move(factory); }

void Computer::SetMainboardGroupFactory(GroupFactory factory) { mainboard_.factory = std::move(factory); }

void Computer::SetGroupEnabled(GroupSlot& slot, bool enabled) {
  if (!enabled) {
    slot.enabled = false;
    return;
  }
  if (slot.enabled) return;
  if (open_ && slot.group == nullptr) CreateGroup(slot);
  slot.enabled = true;
}

void Computer::CreateGroup(GroupSlot& slot) {
  if (!slot.factory) return;
  std::unique_ptr<IGroup> group = slot.factory(smbios_, settings_.get());
  if (!group) return;
  slot.group = group.get();
  Add(std::move(group));
}

void Computer::Add(std::unique_ptr<IGroup> group) {
  if (!group) return;
  const auto held = std::find_if(groups_.begin(), groups_.end(),
                                 [&](const std::unique_ptr<IGroup>& g) { return g.get() == group.get(); });
  if (held != groups_.end()) {
    // The computer owns this group already; a second owner must not delete it.
    static_cast<void>(group.release());
    return;
  }
  IGroup* added = group.get();
  groups_.push_back(std::move(group));
  const std::vector<IHardware*> hardware_of_group = added->GetHardware();
  hardware_.insert(hardware_.end(), hardware_of_group.begin(), hardware_of_group.end());
  for (IHardware* hardware : hardware_of_group) hardware_added_.Raise(hardware);
}

void Computer::Remove(IGroup* group) {
  const auto held = std::find_if(groups_.begin(), groups_.end(),
                                 [&](const std::unique_ptr<IGroup>& g) { return g.get() == group; });
  if (held == groups_.end()) return;
  std::unique_ptr<IGroup> removed = std::move(*held);
  groups_.erase(held);
  hardware_.clear();
  for (const std::unique_ptr<IGroup>& g : groups_) {
    const std::vector<IHardware*> hardware_of_group = g->GetHardware();
    hardware_.insert(hardware_.end(), hardware_of_group.begin(), hardware_of_group.end());
  }
  for (GroupSlot* slot : {&cpu_, &mainboard_})
    if (slot->group == group) slot->group = nullptr;
  for (IHardware* hardware : removed->GetHardware()) hardware_removed_.Raise(hardware);
  removed->Close();
}

void Computer::Accept(IVisitor* visitor) {
  if (visitor == nullptr) throw std::invalid_argument("visitor is null");
  visitor->VisitComputer(this);
}

void Computer::Traverse(IVisitor* visitor) {
  if (visitor == nullptr) throw std::invalid_argument("visitor is null");
  // The list kept since the groups were added: a tick allocates nothing.
  for (IHardware* hardware : hardware_) hardware->Accept(visitor);
}

bool Computer::GetMainboardEnabled() const { return mainboard_.enabled; }

bool Computer::GetCPUEnabled() const { return cpu_.enabled; }

void Computer::GetReport(std::string& report) {
  std::vector<IGroup*> groups;
  groups.reserve(groups_.size());
  for (const std::unique_ptr<IGroup>& group : groups_) groups.push_back(group.get());
  Report::Build(groups, report);
}

Event<IHardware*>& Computer::HardwareAdded() { return hardware_added_; }

Event<IHardware*>& Computer::HardwareRemoved() { return hardware_removed_; }

bool Computer::Settings::Contains(std::string_view /*key*/) const { return false; }

bool Computer::Settings::Remove(std::string_view /*key*/) { return false; }

void Computer::Settings::SetFloat(std::string_view /*key*/, float /*value*/) {}

void Computer::Settings::SetIntRadix(std::string_view /*key*/, std::uint32_t /*value*/, int /*radix*/) {}

void Computer::Settings::SetInt(std::string_view /*key*/, std::int32_t /*value*/) {}

void Computer::Settings::SetString(std::string_view /*key*/, std::string_view /*value*/) {}

float Computer::Settings::GetFloat(std::string_view /*key*/, float default_value) const { return default_value; }

std::uint32_t Computer::Settings::GetIntRadix(std::string_view /*key*/, std::uint32_t default_value,
                                             int /*radix*/) const {
  return default_value;
}

std::int32_t Computer::Settings::GetInt(std::string_view /*key*/, std::int32_t default_value) const {
  return default_value;
}

std::string Computer::Settings::GetString(std::string_view /*key*/, std::string_view default_value) const {
  return std::string(default_value);
}

}  // namespace Tamber_Hardware
