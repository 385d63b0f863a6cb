#include "hardware/clock/processor_clock.h"

#include "hardware/clock/icc_lib.h"
#include "hardware/clock/slg505yc264c.h"
#include "hardware/clock/zq12_clock_generator.h"
#include "hardware/clock/zq15_clock_generator.h"
#include "hardware/clock/zq16_clock_generator.h"
#include "hardware/clock/zq19_clock_generator.h"

namespace Tamber_ICCS {
namespace {

using namespace Tamber_Hardware_CPU;

IClock*& TestClock() {
  static IClock* clock = nullptr;
  return clock;
}

}  // namespace

ProcessorClockSource ChooseProcessorClock(Microarchitecture microarchitecture, Tamber_Hardware::BoardModel board) {
  if (board == 3 || board == Tamber_Hardware::kBoardNotRecognised) return ProcessorClockSource::kNone;
  switch (microarchitecture) {
    case kSandyBridge:
    case kSandyBridgeE:
    case kIvyBridge:
    case kIvyBridgeE:
      return ProcessorClockSource::kSLG505YC264C;
    case kHaswell:
    case kHaswellE:
    case kBroadwell:
    case kBroadwellE:
    case kSkylake:
    case kKabyLake:
      return ProcessorClockSource::kIccLib;
    case kSkylakeX:
    case kKabyLakeX:
      return board >= 7 && board <= 9 ? ProcessorClockSource::kZq12 : ProcessorClockSource::kIccLib;
    case kCoffeeLake:
      switch (board) {
        case 0:
        case 1:
          return ProcessorClockSource::kZq19;
        case 2:
        case 6:
          return ProcessorClockSource::kZq15;
        case 4:
          return ProcessorClockSource::kNone;
        default:
          return ProcessorClockSource::kZq16;
      }
    default:
      return ProcessorClockSource::kNone;
  }
}

IClock* GetProcessorClockInstance(ProcessorClockSource source, Microarchitecture microarchitecture) {
  if (source == ProcessorClockSource::kNone) return nullptr;
  if (TestClock() != nullptr) return TestClock();
  switch (source) {
    case ProcessorClockSource::kSLG505YC264C:
      return SLG505YC264C::GetInstance();
    case ProcessorClockSource::kIccLib:
      return IccLib::GetInstance();
    case ProcessorClockSource::kZq12: {
      Zq12ClockGenerator* zq12 = Zq12ClockGenerator::GetInstance();
      zq12->SetMicroarchitecture(microarchitecture);
      return zq12;
    }
    case ProcessorClockSource::kZq15:
      return Zq15ClockGenerator::GetInstance();
    case ProcessorClockSource::kZq16:
      return Zq16ClockGenerator::GetInstance();
    case ProcessorClockSource::kZq19:
      return Zq19ClockGenerator::GetInstance();
    case ProcessorClockSource::kNone:
      break;
  }
  return nullptr;
}

void SetProcessorClockForTesting(IClock* clock) { TestClock() = clock; }

}  // namespace Tamber_ICCS
