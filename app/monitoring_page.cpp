/*
 * Fills the monitoring page's four row tables from the model's sensors. OnInitDialog takes the
 * mainboard, board model and processor from the profile and orders the board sensors once in
 * BuildMonitoringList. While the page is active, OnActivate runs a one-second timer, and each
 * OnTimer tick walks that list for voltages, board temperatures and fans. It then walks the
 * processor's list for the core temperatures and the package temperature. Values come from the
 * sensors as last read; only the core voltage is read here, from an MSR.
 */
#include "app/monitoring_page.h"

#include "app/profile.h"
#include "app/tamber_app.h"
#include "common/text.h"
#include "hardware/cpu/generic_cpu.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/ihardware.h"
#include "hardware/model/isensor.h"

using Tamber_Hardware::ISensor;
using Tamber_Hardware::SensorType;

namespace {

constexpr uint32_t kMsrPerfStatus = 0x198;
constexpr int kCpuTemperatureRowId = 1441;  // the first board-temperature row

// Linear search of a short list of board numbers, used for the per-board exceptions below.
bool IsBoard(Tamber_Hardware::BoardModel board, std::initializer_list<Tamber_Hardware::BoardModel> boards) {
  for (auto b : boards)
    if (b == board) return true;
  return false;
}

// The boards whose "CPU VIN" row is followed by the processor's own core
// voltage.
bool HasCoreVoltageRow(Tamber_Hardware::BoardModel board) { return IsBoard(board, {9, 10}); }

// Whether the processor's list holds its package temperature at `position`
// (the core count): that reading fills row 1441/1442 at every refresh.
bool HasPackageTemperature(const std::vector<ISensor*>* sensors, int position) {
  // A null list, a negative count (the -1 left when the processor is not a GenericCPU) or a
  // position past the end gives false, so the package row is never assumed.
  return sensors && position >= 0 && static_cast<size_t>(position) < sensors->size() &&
         (*sensors)[static_cast<size_t>(position)]->GetSensorType() == SensorType::Temperature;
}

}  // namespace

// With no application object the page gets a null profile and stays empty.
CMonitoring::CMonitoring()
    : CMonitoring(AfxGetTamberApp() ? AfxGetTamberApp()->GetProfileManager() : nullptr) {}

CMonitoring::CMonitoring(Orlo_Utility::CProfile* profile) : Dialog(IDD), profile_(profile) {
  Dialog::OnTimer([this](unsigned id) { OnTimer(id); });
  Dialog::OnActivate([this](int state) { OnActivate(state); });
  // Only static controls whose ids are value ids are coloured; labels keep the default colour.
  OnCtlColor([](Tamber_UI::CtlColor& color) {
    if (color.kind == Tamber_UI::CTLCOLOR_STATIC && IsValueId(color.id)) color.SetTextColor(Tamber_UI::RGB(0, 0, 255));
  });
}

CMonitoring::~CMonitoring() = default;

bool CMonitoring::IsValueId(int id) {
  // Value ids are the odd offsets from a table's first label. For voltages, 1401 with 14 rows
  // accepts 1402, 1404 … 1428: 1402 is past 1401, at most 1428, and its offset of 1 is odd.
  auto in = [id](int first_label, int rows) { return id > first_label && id <= first_label + 2 * rows - 1 &&
                                                     (id - first_label) % 2 == 1; };
  return in(VoltageLabel(0), kVoltageRows) || in(BoardTemperatureLabel(0), kBoardTemperatureRows) ||
         in(CpuTemperatureLabel(0), kCpuTemperatureRows) || in(FanLabel(0), kFanRows);
}

bool CMonitoring::OnInitDialog() {
  Dialog::OnInitDialog();
  if (profile_) {
    mainboard_ = profile_->GetMainboard();
    board_ = profile_->GetBoardModel();
    cpu_ = profile_->GetProcessor();
  }
  BuildMonitoringList();
  if (cpu_) {
    cpu_sensors_ = &cpu_->GetSensors();
    if (auto* cpu = dynamic_cast<Tamber_Hardware_CPU::GenericCPU*>(cpu_)) cpu_core_count_ = cpu->GetCoreCount();
  }
  UpdateData(false);
  return true;
}

void CMonitoring::BuildMonitoringList() {
  // Rebuilt from nothing, so calling it again does not duplicate sensors.
  monitoring_list_.clear();
  if (!mainboard_) return;
  // A second memory-bank voltage goes directly after the first bank's, which
  // may sit on another chip; the anchor carries over from chip to chip.
  auto anchor = monitoring_list_.end();
  for (Tamber_Hardware::IHardware* chip : mainboard_->GetSubHardware()) {
    // Any chip whose name contains "LPC1224" contributes no rows.
    if (chip->GetName().find("LPC1224") != std::string::npos) continue;
    for (ISensor* sensor : chip->GetSensors()) {
      const std::string name = sensor->GetName();
      const bool voltage = sensor->GetSensorType() == SensorType::Voltage;
      // A second-bank voltage met before any first-bank voltage has no anchor and is appended in
      // turn.
      if (voltage && (name == "DIMM 5-8" || name == "DIMM 3-4") && anchor != monitoring_list_.end()) {
        // std::list keeps `anchor` valid across the insert and later push_backs. The anchor is not
        // moved, so each further second-bank voltage lands directly after the first bank's, ahead
        // of earlier ones.
        monitoring_list_.insert(std::next(anchor), sensor);
        continue;
      }
      monitoring_list_.push_back(sensor);
      if (voltage && (name == "DIMM 1-4" || name == "DIMM 1-2")) anchor = std::prev(monitoring_list_.end());
    }
  }
}

std::vector<ISensor*> CMonitoring::GetMonitoringList() const {
  return {monitoring_list_.begin(), monitoring_list_.end()};
}

float CMonitoring::CorrectedValue(const std::string& name, float value, Tamber_Hardware::BoardModel board) {
  // Board 13 reads these two rails slightly low, so fixed offsets are added.
  if (name == "CPU Vcore" && board == 13) return value + 0.015f;
  if (name == "DIMM Voltage" && board == 13) return value + 0.01f;
  if (name == "VSA" && IsBoard(board, {7, 8, 10})) {
    const float square = value * value;
    // The VSA correction shrinks with the square of the reading: 1.0 V becomes 1.0 − 1/40000 =
    // 0.999975 V.
    return value - square / 40000.0f;
  }
  return value;
}

void CMonitoring::ShowValue(int value_id, const std::string& value) {
  Tamber_UI::Control control = GetDlgItem(value_id);
  control.SetWindowText(value);
  control.ShowWindow(Tamber_UI::SW_SHOW);
}

void CMonitoring::ShowRow(int label_id, const std::string& label, const std::string& value) {
  Tamber_UI::Control control = GetDlgItem(label_id);
  control.SetWindowText(label);
  control.ShowWindow(Tamber_UI::SW_SHOW);
  ShowValue(label_id + 1, value);
}

std::string CMonitoring::ReadCoreVoltage() {
  // Needs an open driver with MSR support; otherwise empty, which the caller treats as "leave the
  // value".
  if (!Ring0::IsOpen() || !Ring0::IsMsr()) return {};
  uint32_t low = 0, high = 0;
  if (!Ring0::ReadMsr(kMsrPerfStatus, &low, &high)) return {};
  // Bits 32–47 of the MSR are the low 16 bits of `high`; 0x2000 / 8192 gives "1.000".
  return Tamber::Text::Format("%.3f", static_cast<double>(high & 0xFFFF) / 8192.0);
}

void CMonitoring::OnTimer(unsigned) {
  // Each table has its own row counter, filled in list order, so a sensor's row depends only on
  // how many of its type came before it.
  int voltage = 0;
  int fan = 0;
  // On these boards the first board-temperature row is the processor's.
  int temperature = IsBoard(board_, {2, 6}) ? 1 : 0;
  // The package temperature takes row 1441/1442 below; a board temperature
  // whose turn falls on that row is not written there first, so that its
  // texts do not change twice a tick.
  const bool package_row = HasPackageTemperature(cpu_sensors_, cpu_core_count_);

  for (ISensor* sensor : monitoring_list_) {
    const std::string& name = sensor->GetName();
    switch (sensor->GetSensorType()) {
      case SensorType::Voltage: {
        // Voltages past the fourteenth row are dropped; later ones are not shown.
        if (voltage >= kVoltageRows) break;
        const float shown = CorrectedValue(name, sensor->GetValue(), board_);
        ShowRow(VoltageLabel(voltage++), name, Tamber::Text::Format("%.3f", static_cast<double>(shown)));
        // The extra Vcore row takes the next voltage slot, pushing the following voltages down by
        // one, and only if a slot is left.
        if (name == "CPU VIN" && HasCoreVoltageRow(board_) && voltage < kVoltageRows) {
          const int label = VoltageLabel(voltage++);
          GetDlgItem(label).SetWindowText("CPU Vcore");
          GetDlgItem(label).ShowWindow(Tamber_UI::SW_SHOW);
          // A failed read leaves the value as it was.
          if (const std::string vcore = ReadCoreVoltage(); !vcore.empty()) ShowValue(label + 1, vcore);
        }
        break;
      }
      case SensorType::Temperature: {
        if (temperature >= kBoardTemperatureRows) break;
        const int label = BoardTemperatureLabel(temperature++);
        // The counter still advances, so the next board temperature keeps its own row.
        if (label == kCpuTemperatureRowId && package_row) break;
        ShowRow(label, name, Tamber::Text::Format("%.1f", static_cast<double>(sensor->GetValue())));
        break;
      }
      case SensorType::Fan:
        if (fan >= kFanRows) break;
        ShowRow(FanLabel(fan++), name, Tamber::Text::Format("%.0f", static_cast<double>(sensor->GetValue())));
        break;
      default:
        break;
    }
  }

  if (!cpu_sensors_) return;
  int row = 0;
  // `i` counts every processor sensor, `row` only temperatures, so the two differ when other types
  // are interleaved.
  for (size_t i = 0; i < cpu_sensors_->size(); ++i) {
    ISensor* sensor = (*cpu_sensors_)[i];
    if (sensor->GetSensorType() != SensorType::Temperature) continue;
    const std::string value = Tamber::Text::Format("%.1f", static_cast<double>(sensor->GetValue()));
    if (row < kCpuTemperatureRows) ShowRow(CpuTemperatureLabel(row++), sensor->GetName(), value);
    // The package temperature sits right after the cores in the list.
    if (static_cast<int>(i) == cpu_core_count_) ShowRow(kCpuTemperatureRowId, "CPU Temperature", value);
  }
}

void CMonitoring::OnActivate(int state) {
  // Inactivation stops the timer; the rows keep their last texts.
  if (state == Tamber_UI::WA_INACTIVE) {
    if (timer_ != 0) {
      KillTimer(timer_);
      timer_ = 0;
    }
  } else if (state == Tamber_UI::WA_ACTIVE && timer_ == 0) {
    // Filling the rows at once means the page does not stay blank for the first second after
    // activation.
    OnTimer(kTimer);
    timer_ = SetTimer(kTimer, kPeriodMs);
  }
}
