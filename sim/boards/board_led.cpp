/*
 * Attaches the lighting controller at the BrimLed address, merging it with any device already
 * there. It first takes whatever slave answers at that address off the bus. With none, it attaches
 * a plain controller. Otherwise it wraps the old slave and the new controller in one
 * SharedAddressSlave, which routes each register by LedController::OwnsRegister.
 */
#include "sim/boards/board_led.h"

#include <memory>

#include "board/led/brim_led_protocol.h"
#include "sim/smbus/host_controller.h"
#include "sim/smbus/led_controller.h"
#include "sim/smbus/shared_address.h"

namespace Tamber_Sim {

LedController* AttachBoardLed(SmbusHostController& smbus, int model) {
  if (!BoardHasLedController(model)) return nullptr;
  constexpr uint8_t kAddress = Control::BrimLed::kAddress;
  std::unique_ptr<ISmbusSlave> existing = smbus.ReleaseSlave(kAddress);
  if (!existing) return &smbus.AttachSlave<LedController>(kAddress);
  auto led = std::make_unique<LedController>();
  // The raw pointer is taken before the unique_ptr moves into the wrapper, so the caller still
  // gets the controller.
  LedController* controller = led.get();
  smbus.AttachSlave(kAddress, std::make_unique<SharedAddressSlave>(std::move(existing), std::move(led),
                                                                   &LedController::OwnsRegister));
  return controller;
}

}  // namespace Tamber_Sim
