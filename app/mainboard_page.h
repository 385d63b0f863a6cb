#pragma once

#include <array>
#include <string>

#include "ui/dialog.h"

namespace Orlo_Utility {
class CProfile;
}

// The "Mainboard" page (template 202): the baseboard and BIOS strings of the
// SMBIOS tables, the vendor, code name and revision of the host bridge and
// the platform controller hub, and the graphics slot's link widths. Filled
// once when it is initialised; no timer, no handlers.
class CMainboard : public Tamber_UI::Dialog {
 public:
  static constexpr int IDD = 202;
  static constexpr int kFirstField = 1201;
  static constexpr int kFieldCount = 15;

  // The mainboard of the application's profile manager.
  CMainboard();
  explicit CMainboard(Orlo_Utility::CProfile* profile);

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(Tamber_UI::DataExchange& dx) override;

 private:
  // 1201 to 1215.
  std::string& Field(int id) { return fields_[static_cast<size_t>(id - kFirstField)]; }
  // Vendor, code name and revision of PCI function 0:`device`.0 into the
  // three fields from `first_id`.
  void ReadPciIdentity(uint32_t device, int first_id, uint16_t& last_vendor);

  Orlo_Utility::CProfile* profile_;
  std::array<std::string, kFieldCount> fields_;
};
