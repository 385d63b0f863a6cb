#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/lpc/superio_config.h"

namespace Tamber_Hardware_LPC {

// One board sensor chip. Update reads the chip and keeps the converted
// readings (volts, degrees Celsius, RPM) in four arrays that the
// constructor sizes and zero-fills; they are never resized, and a reading
// that fails leaves the previous value in place. The chip detector owns the
// chip objects; the board sensor hardware reads the arrays.
class ISuperIO {
 public:
  virtual ~ISuperIO() = default;

  uint16_t GetChip() const { return chip_; }
  // The embedded controller answers 0x50 and an NCT7802Y its SMBus address;
  // every other chip 0.
  virtual uint8_t GetAddress() const { return 0; }
  // The configuration port pair of a Super I/O chip; none for the others.
  virtual std::optional<SuperIOPorts> GetConfigPorts() const { return std::nullopt; }

  const std::vector<float>& GetVoltages() const { return voltages_; }
  const std::vector<float>& GetTemperatures() const { return temperatures_; }
  const std::vector<float>& GetFans() const { return fans_; }
  // Always empty.
  const std::vector<float>& GetControls() const { return controls_; }

  // Appends the chip's report section; only the Fintek monitor writes one.
  virtual void GetReport(std::string& report) { (void)report; }
  virtual void Update() = 0;

  ISuperIO(const ISuperIO&) = delete;
  ISuperIO& operator=(const ISuperIO&) = delete;

 protected:
  ISuperIO(uint16_t chip, size_t voltages, size_t temperatures, size_t fans)
      : chip_(chip), voltages_(voltages, 0.0f), temperatures_(temperatures, 0.0f), fans_(fans, 0.0f) {}

  uint16_t chip_;
  std::vector<float> voltages_;
  std::vector<float> temperatures_;
  std::vector<float> fans_;
  std::vector<float> controls_;
};

// Reads `registers` in order through `read` (register -> optional byte) and
// stops at the first that fails: an input made of several bytes is taken
// whole or not at all.
template <size_t N, class Read>
std::optional<std::array<uint8_t, N>> ReadAll(const std::array<uint8_t, N>& registers, Read&& read) {
  std::array<uint8_t, N> bytes{};
  for (size_t i = 0; i < N; ++i) {
    const std::optional<uint8_t> byte = read(registers[i]);
    if (!byte) return std::nullopt;
    bytes[i] = *byte;
  }
  return bytes;
}

}  // namespace Tamber_Hardware_LPC
