#pragma once

#include <cstdint>

#include "hardware/types.h"

namespace Tamber_Hardware {

// The process-wide reader of the firmware's SMBIOS tables: typed records of
// the BIOS, system, baseboard, processor and memory devices, and the values
// the rest of the system keys on (board model, OEM digit, memory summary).
class SMBIOS {
 public:
  // The process-wide instance, created and loaded on first use.
  static SMBIOS* GetInstance();
  // Destroys the instance when one exists.
  static void Release();

  BoardModel GetBoardModel() const { return board_model_; }
  uint32_t GetOemDigit() const { return oem_digit_; }

 protected:
  SMBIOS() = default;

  BoardModel board_model_ = kBoardNotRecognised;
  uint32_t oem_digit_ = 0;
};

}  // namespace Tamber_Hardware
