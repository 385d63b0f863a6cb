#pragma once

#include <cstdint>
#include <optional>

#include "board/lpc/isuperio.h"

namespace Tamber_Hardware_LPC {

// The board's embedded controller, whose RAM page 0xC400 is read through an
// indirect window on the Super I/O ports 0x4E/0x4F, without the
// configuration-mode keys: 22 voltages in millivolts, 3 temperatures, 8 fans
// in RPM.
class EC final : public ISuperIO {
 public:
  static constexpr uint16_t kIndexPort = 0x4E;
  static constexpr uint16_t kDataPort = 0x4F;
  static constexpr uint8_t kAddressHigh = 0xC4;  // the RAM page read

  // RAM offsets.
  static constexpr uint8_t kSignature0 = 0x00;    // reads 0x42
  static constexpr uint8_t kSignature1 = 0x01;    // reads 0x38
  static constexpr uint8_t kVoltageBase = 0x50;   // low 0x50 + 2i, high 0x51 + 2i
  static constexpr uint8_t kTemperatureBase = 0x7D;
  static constexpr uint8_t kFanBase = 0xA0;       // low 0xA0 + 2i, high 0xA1 + 2i
  static constexpr uint8_t kSignatureValue0 = 0x42;
  static constexpr uint8_t kSignatureValue1 = 0x38;

  static constexpr uint32_t kUpdateWaitMs = 10;

  EC();

  uint8_t GetAddress() const override { return 0x50; }

  // One RAM byte at 0xC400 + r: eleven port writes and one read. None when
  // any of them fails (the sequence stops there): a missed write would leave
  // the window on another address or register.
  static std::optional<uint8_t> ReadRegister(uint8_t r);

  // Skipped, values kept, when the ISA-bus mutex is not had within 10 ms.
  // An input any of whose bytes cannot be read keeps its value; the others
  // are read as usual.
  void Update() override;
};

}  // namespace Tamber_Hardware_LPC
