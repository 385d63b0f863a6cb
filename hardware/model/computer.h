#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/model/event.h"
#include "hardware/model/icomputer.h"
#include "hardware/model/igroup.h"
#include "hardware/settings/settings.h"

namespace Tamber_Hardware {

class SMBIOS;

// The root of the hardware model. It owns the settings store it is given and
// its groups, opens and releases the process-wide hardware access, raises
// events as hardware comes and goes, and is where the visitor walk starts.
//
// The processor group and the mainboard group are made by factories the
// application installs (the mainboard group lives in a layer above this one).
// A group is made when its flag is enabled and the computer is open: on Open
// for the flags enabled before, at once for a flag enabled afterwards.
// Disabling only clears the flag: a group already made stays until Close,
// and enabling the flag again does not make a second one.
class Computer : public IComputer {
 public:
  class Settings;

  using GroupFactory = std::function<std::unique_ptr<IGroup>(SMBIOS*, ISettings*)>;

  // A null store is replaced by the null store (Computer::Settings).
  explicit Computer(std::unique_ptr<ISettings> settings);
  // Deletes the remaining groups (without IGroup::Close and without events),
  // then the settings store they use.
  ~Computer() override;

  Computer(const Computer&) = delete;
  Computer& operator=(const Computer&) = delete;

  // Opens the hardware access and makes the enabled groups; nothing when the
  // computer is open already.
  void Open();

  // Removes every group, newest first, and releases the hardware access;
  // nothing when the computer is not open. `remove_driver` asks for the
  // kernel driver's service to be removed unless it starts automatically.
  void Close(bool remove_driver);

  void SetCPUEnabled(bool enabled);
  void SetMainboardEnabled(bool enabled);
  // A flag enabled without a factory makes no group; a factory that returns
  // null makes none either.
  void SetCPUGroupFactory(GroupFactory factory);
  void SetMainboardGroupFactory(GroupFactory factory);

  // Appends the group and raises HardwareAdded for each of its hardware, in
  // list order. A group the computer holds already is left as it is (its
  // ownership stays with the computer); a null group is ignored.
  void Add(std::unique_ptr<IGroup> group);

  // Takes the group out, raises HardwareRemoved for each of its hardware
  // while it is intact, closes the group and deletes it. Nothing for a group
  // the computer does not hold.
  void Remove(IGroup* group);

  // The visitor's VisitComputer with this computer. std::invalid_argument for
  // a null visitor.
  void Accept(IVisitor* visitor) override;
  // Accept on every hardware of every group: groups in the order added,
  // hardware in each group's order. std::invalid_argument for a null visitor.
  void Traverse(IVisitor* visitor) override;

  bool GetMainboardEnabled() const override;
  bool GetCPUEnabled() const override;
  void GetReport(std::string& report) override;
  Event<IHardware*>& HardwareAdded() override;
  Event<IHardware*>& HardwareRemoved() override;

 private:
  // One of the two groups the computer makes itself.
  struct GroupSlot {
    bool enabled = false;
    GroupFactory factory;
    IGroup* group = nullptr;  // the group made for this slot while held
  };

  void SetGroupEnabled(GroupSlot& slot, bool enabled);
  void CreateGroup(GroupSlot& slot);

  // The steps of Open, in order.
  void ObtainSmbios();
  void OpenDriver();

  // The steps of Close, in order.
  void RemoveAllGroups();
  void CloseDriver(bool remove_driver);
  void ReleaseSmbios();
  void ReleaseSmbus();
  void ReleaseClockGenerators();

  Event<IHardware*> hardware_added_;
  Event<IHardware*> hardware_removed_;
  // Declared before the groups so that it outlives them.
  std::unique_ptr<ISettings> settings_;
  std::vector<std::unique_ptr<IGroup>> groups_;  // in the order added
  // Every group's hardware in group and list order, as each group listed it
  // when it was added (a group's list does not change while it is added);
  // the traversal walks it without building a list on every tick.
  std::vector<IHardware*> hardware_;
  SMBIOS* smbios_ = nullptr;                     // not owned
  bool open_ = false;
  GroupSlot cpu_;
  GroupSlot mainboard_;
};

// The null store, used when the computer is given none: it holds nothing,
// ignores every change and answers every getter with its default.
class Computer::Settings : public ISettings {
 public:
  bool Contains(std::string_view key) const override;
  bool Remove(std::string_view key) override;
  void SetFloat(std::string_view key, float value) override;
  void SetIntRadix(std::string_view key, std::uint32_t value, int radix) override;
  void SetInt(std::string_view key, std::int32_t value) override;
  void SetString(std::string_view key, std::string_view value) override;
  float GetFloat(std::string_view key, float default_value) const override;
  std::uint32_t GetIntRadix(std::string_view key, std::uint32_t default_value, int radix) const override;
  std::int32_t GetInt(std::string_view key, std::int32_t default_value) const override;
  std::string GetString(std::string_view key, std::string_view default_value) const override;
};

}  // namespace Tamber_Hardware
