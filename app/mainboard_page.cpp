/*
 * The Mainboard page is filled in a single pass when it is initialised. It reads the PCI vendor,
 * code name and revision of two fixed bus-0 functions through the ring-0 driver, the baseboard and
 * BIOS strings from SMBIOS, and the graphics link widths from the profile's mainboard. Every text
 * lands in fields_, indexed from the control id, and a single UpdateData(false) at the end pushes
 * all of them to the controls. A source that cannot be read leaves its fields empty.
 */
#include "app/mainboard_page.h"

#include "app/info_format.h"
#include "app/profile.h"
#include "app/tamber_app.h"
#include "board/mainboard/mainboard.h"
#include "common/text.h"
#include "hardware/driver/ring0.h"
#include "hardware/smbios/smbios.h"

using Tamber::Text::Format;

namespace {

enum : int {
  IDC_MANUFACTURER = 1201,
  IDC_PRODUCT = 1202,
  IDC_BOARD_VERSION = 1203,
  IDC_CHIPSET_VENDOR = 1204,
  IDC_SOUTHBRIDGE_VENDOR = 1207,
  IDC_BIOS_VENDOR = 1210,
  IDC_BIOS_VERSION = 1211,
  IDC_BIOS_DATE = 1212,
  IDC_GRAPHICS_VERSION = 1213,
  IDC_LINK_WIDTH = 1214,
  IDC_MAX_LINK_WIDTH = 1215,
};

// The host bridge fills controls 1204 to 1206 and the hub fills 1207 to 1209, which are three
// consecutive fields from each first id.
constexpr uint32_t kHostBridgeDevice = 0;  // 0:0.0
constexpr uint32_t kHubDevice = 31;        // 0:31.0

}  // namespace

// If there is no application object, the page gets a null profile and shows no link widths.
CMainboard::CMainboard() : CMainboard(AfxGetTamberApp() ? AfxGetTamberApp()->GetProfileManager() : nullptr) {}

CMainboard::CMainboard(Orlo_Utility::CProfile* profile) : Dialog(IDD), profile_(profile) {}

void CMainboard::DoDataExchange(Tamber_UI::DataExchange& dx) {
  // All 15 controls from 1201 are exchanged, including any field that was never filled, which
  // shows as empty.
  for (int id = kFirstField; id < kFirstField + kFieldCount; ++id) Tamber_UI::DDX_Text(dx, id, Field(id));
}

// last_vendor is carried across calls. If the hub's vendor read fails, its code name is looked up
// with the host bridge's vendor, or with 0 if that read failed too, and 0 gives an empty name.
void CMainboard::ReadPciIdentity(uint32_t device, int first_id, uint16_t& last_vendor) {
  const uint32_t address = device << 3;  // bus 0, function 0
  uint16_t vendor = 0;
  if (Ring0::ReadPciConfigWord(address, 0x00, &vendor)) {
    last_vendor = vendor;
    Field(first_id) = Tamber_GUI::GetPciVendorName(vendor);
  }
  uint16_t device_id = 0;
  if (Ring0::ReadPciConfigWord(address, 0x02, &device_id))
    Field(first_id + 1) = Tamber_GUI::GetPciDeviceName(last_vendor, device_id);
  uint32_t revision = 0;
  // Only one byte is read at offset 0x08, so the revision is shown as two hex digits, for example
  // "07".
  if (Ring0::ReadPciConfig(address, 0x08, 1, &revision)) Field(first_id + 2) = Format("%02X", revision);
}

bool CMainboard::OnInitDialog() {
  Dialog::OnInitDialog();

  // Without the driver, the six PCI fields stay empty.
  if (Ring0::IsOpen()) {
    // The code name goes with the vendor read last (0 before any).
    uint16_t last_vendor = 0;
    ReadPciIdentity(kHostBridgeDevice, IDC_CHIPSET_VENDOR, last_vendor);
    ReadPciIdentity(kHubDevice, IDC_SOUTHBRIDGE_VENDOR, last_vendor);
  }

  if (const Tamber_Hardware::SMBIOS* smbios = Tamber_Hardware::SMBIOS::GetInstance()) {
    if (const auto* board = smbios->GetBoard()) {
      Field(IDC_MANUFACTURER) = board->GetManufacturerName();
      Field(IDC_PRODUCT) = board->GetProductName();
      Field(IDC_BOARD_VERSION) = board->GetVersion();
    }
    if (const auto* bios = smbios->GetBIOS()) {
      Field(IDC_BIOS_VENDOR) = bios->GetVendor();
      Field(IDC_BIOS_VERSION) = bios->GetVersion();
      Field(IDC_BIOS_DATE) = bios->GetDate();
    }
  }

  // A profile mainboard of another type is treated as no mainboard.
  const auto* mainboard =
      profile_ ? dynamic_cast<const Tamber_Hardware_Mainboard::Mainboard*>(profile_->GetMainboard()) : nullptr;
  // A width of 0 on either side leaves all three graphics fields empty.
  if (mainboard && mainboard->GetLinkWidth() != 0 && mainboard->GetMaxLinkWidth() != 0) {
    Field(IDC_GRAPHICS_VERSION) = "PCI-Express";
    Field(IDC_LINK_WIDTH) = Format("x%d", mainboard->GetLinkWidth());
    Field(IDC_MAX_LINK_WIDTH) = Format("x%d", mainboard->GetMaxLinkWidth());
  }

  UpdateData(false);
  return true;
}
