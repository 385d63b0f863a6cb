/*
 * Picks an Intel processor's clock generator from its microarchitecture and board, and hands out
 * the instance for a source. A test clock set through SetProcessorClockForTesting answers for
 * every source but kNone.
 */
#include "hardware/clock/processor_clock.h"

namespace Tamber_ICCS {
namespace {

using namespace Tamber_Hardware_CPU;

// A function-local static, so every call shares one test clock, which starts null.
IClock*& TestClock() {
  static IClock* clock = nullptr;
  return clock;
}

}  // namespace

ProcessorClockSource ChooseProcessorClock(Microarchitecture microarchitecture, Tamber_Hardware::BoardModel board) {
  // These boards are ruled out before the microarchitecture is looked at, so even a Sandy Bridge
  // on them gets no generator.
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
      // Example: Skylake-X on board 8 gets the Zq12; on board 10 it gets the library.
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

IClock* GetProcessorClockInstance(ProcessorClockSource source, Microarchitecture /*microarchitecture*/) {
  // kNone is checked before the test clock, so a test clock never stands in where no generator was
  // chosen.
  if (source == ProcessorClockSource::kNone) return nullptr;
  if (TestClock() != nullptr) return TestClock();
  // The generators' own GetInstance (and, for the Zq12, handing it the
  // microarchitecture) come with the clock-generator classes.
  return nullptr;
}

void SetProcessorClockForTesting(IClock* clock) { TestClock() = clock; }

}  // namespace Tamber_ICCS
