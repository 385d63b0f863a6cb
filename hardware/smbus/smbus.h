#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace Tamber_Hardware {

// The SMBus host controller of the platform controller hub, found in PCI
// configuration space, driven through the driver's I/O-port operations.
//
// There is one object, made only by GetInstance and deleted by the
// computer's Close (DeleteInstance). Every transaction is guarded by the
// global SMBus mutex, which other hardware tools take too: it waits at most
// 100 ms for it and releases it afterwards, unless the hold flag says the
// application holds the mutex for its whole run.
//
// Addresses are 8-bit (the 7-bit address shifted left by one); the
// transactions set or clear the read bit themselves. Every transaction
// returns false, leaving its out-values alone, when the controller is not
// present, the mutex is not obtained, a port access fails, the host stays
// busy or the transfer ends with device error, bus error or failed.
class SMBus {
 public:
  static constexpr const char* kMutexName = "Global\\Access_SMBUS.HTP.Method";

  // The clock generator's block record: command 0x2D of the chip at 0xD2.
  static constexpr uint8_t kBlockAddress = 0xD2;
  static constexpr uint8_t kBlockCommand = 0x2D;
  static constexpr size_t kMaxBlockBytes = 32;

  // A block as the bus delivers it: its first `size` bytes (1 to 32).
  struct Block {
    std::array<uint8_t, kMaxBlockBytes> bytes{};
    size_t size = 0;
  };

  // The process-wide instance, built on first use. A mutex left from an
  // earlier instance is waited for (without limit) around the construction
  // unless the hold flag is set.
  static SMBus* GetInstance();
  // The instance when one exists, else null; never builds one (for users
  // that may run after the computer's Close has deleted it).
  static SMBus* ExistingInstance();
  // The existing instance when its controller is present, else null; never
  // builds one. Taken on every use, never kept: the computer deletes the
  // object when it closes, and a user may live on after that.
  static SMBus* PresentInstance();
  // Deletes the instance when there is one and clears the pointer; the base
  // port, the mutex and the hold flag stay.
  static void DeleteInstance();

  // The hold flag: true while the application holds the mutex itself.
  static bool GetHoldFlag();
  static void SetHoldFlag(bool hold);
  // The SMBus mutex, or null until a construction has found the controller.
  static Tamber_Platform::INamedMutex* GetMutex();
  // The controller's I/O base port (0 until found).
  static uint16_t GetBasePort();

  // Back to the start state: no instance, no base port, no mutex, hold flag
  // clear. For tests.
  static void ResetForTesting();

  SMBus(const SMBus&) = delete;
  SMBus& operator=(const SMBus&) = delete;

  bool IsPresent() const { return present_; }

  bool ReadByte(uint8_t address, uint8_t command, uint8_t* value);
  bool WriteByte(uint8_t address, uint8_t command, uint8_t value);
  // The value is data 1 << 8 | data 0.
  bool ReadWord(uint8_t address, uint8_t command, uint16_t* value);
  bool WriteWord(uint8_t address, uint8_t command, uint16_t value);

  // Block read of the clock generator's record (command 0x2D at 0xD3), into
  // the caller's block (left alone on failure): no allocation.
  bool BlockRead(Block& block);
  // The same into a list: `bytes` must be empty on entry; it receives 1 to
  // 32 bytes on success and stays empty on failure.
  bool BlockRead(std::vector<uint8_t>& bytes);
  // Block write of 1 to 32 bytes (command 0x2D at 0xD2).
  bool BlockWrite(const std::vector<uint8_t>& bytes);

 private:
  SMBus();
  ~SMBus() = default;

  bool present_ = false;
};

}  // namespace Tamber_Hardware
