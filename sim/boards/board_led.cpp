#include "sim/boards/board_led.h"

#include "board/led/brim_led_protocol.h"
#include "sim/smbus/host_controller.h"
#include "sim/smbus/led_controller.h"

namespace Tamber_Sim {

void AttachBoardLed(SmbusHostController& smbus, int model) {
  if (BoardHasLedController(model)) smbus.AttachSlave<LedController>(Control::BrimLed::kAddress);
}

}  // namespace Tamber_Sim
