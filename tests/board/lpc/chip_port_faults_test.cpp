// The Super I/O hardware monitor and the embedded controller when one port
// access of an update fails: the input that access belongs to keeps the
// value it had, every other input takes its new reading, and the next update
// reads the kept input again. Each case fails exactly one access, the n-th
// to its port, so the tables walk every access of an update.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/lpc/chip_ids.h"
#include "board/lpc/ec.h"
#include "board/lpc/f718xx.h"
#include "common/text.h"
#include "sim/superio/superio_chip.h"
#include "tests/board/lpc/chip_fixture.h"

namespace Tamber::Testing {
namespace {

using Tamber_Hardware_LPC::EC;
using Tamber_Hardware_LPC::F718XX;
using Tamber_Hardware_LPC::ISuperIO;
using Tamber_Sim::AccessKind;

enum class Kind { kVoltage, kTemperature, kFan };
const char* KindName(Kind kind) {
  return kind == Kind::kVoltage ? "voltage" : kind == Kind::kTemperature ? "temperature" : "fan";
}

// One input of a chip.
struct Input {
  Kind kind;
  size_t index;
};

struct Readings {
  std::vector<float> voltages, temperatures, fans;
  explicit Readings(const ISuperIO& chip)
      : voltages(chip.GetVoltages()), temperatures(chip.GetTemperatures()), fans(chip.GetFans()) {}
  const std::vector<float>& Of(Kind kind) const {
    return kind == Kind::kVoltage ? voltages : kind == Kind::kTemperature ? temperatures : fans;
  }
};

// One injected failure: the access of `kind` to `port` after `after` others
// to that port have gone through.
struct PortFault {
  AccessKind kind;
  uint16_t port;
  int after;
  Input input;  // the input the access belongs to
};

std::string Describe(const PortFault& f) {
  return Text::Format("%s #%d of port 0x%X (%s %zu)", f.kind == AccessKind::kPortRead ? "read" : "write", f.after,
                      f.port, KindName(f.input.kind), f.input.index);
}

class ChipPortFaultTest : public SensorChipTest {
 protected:
  // Runs one case: the chip reads the first readings cleanly, the fault is
  // placed, the chip updates over the second readings; then once more
  // without the fault.
  template <class SetReadings>
  void RunCase(ISuperIO& chip, const SetReadings& set, const PortFault& fault) {
    SCOPED_TRACE(Describe(fault));
    set(0);
    chip.Update();
    const Readings old_values(chip);
    set(1);
    machine().log().Clear();
    if (fault.kind == AccessKind::kPortRead)
      machine().faults().FailPortRead(fault.port, 1, fault.after);
    else
      machine().faults().FailPortWrite(fault.port, 1, fault.after);
    chip.Update();
    size_t failed = 0;
    for (const auto& access : machine().log().Entries()) failed += access.ok ? 0 : 1;
    ASSERT_EQ(failed, 1u) << "the fault lies beyond the update's accesses";
    machine().faults().Clear();
    const Readings faulted(chip);
    chip.Update();
    const Readings new_values(chip);

    for (Kind kind : {Kind::kVoltage, Kind::kTemperature, Kind::kFan}) {
      for (size_t i = 0; i < new_values.Of(kind).size(); ++i) {
        const bool kept = kind == fault.input.kind && i == fault.input.index;
        const float expected = kept ? old_values.Of(kind)[i] : new_values.Of(kind)[i];
        EXPECT_EQ(faulted.Of(kind)[i], expected) << KindName(kind) << " " << i << (kept ? " kept" : " updated");
      }
    }
    ASSERT_NE(old_values.Of(fault.input.kind)[fault.input.index], new_values.Of(fault.input.kind)[fault.input.index])
        << "the two readings of the faulted input must differ";
  }
};

// The inputs of a Fintek update, one per register read, in reading order.
std::vector<Input> FintekReads(uint16_t chip, size_t voltages, size_t temperatures, size_t fans) {
  std::vector<Input> reads;
  for (size_t i = 0; i < voltages; ++i) reads.push_back({Kind::kVoltage, i});
  const size_t temperature_reads = chip == Tamber_Hardware_LPC::kChipF71858 ? 3 : 1;  // mode, high, low
  for (size_t i = 0; i < temperatures; ++i) reads.insert(reads.end(), temperature_reads, {Kind::kTemperature, i});
  for (size_t i = 0; i < fans; ++i) reads.insert(reads.end(), 2, {Kind::kFan, i});  // high, low
  return reads;
}

TEST_F(ChipPortFaultTest, FintekInputOfAFailedAccessKeepsItsValue) {
  constexpr uint16_t kBase = 0x0A00;
  for (const bool f71858 : {false, true}) {
    SCOPED_TRACE(f71858 ? "F71858" : "F71889AD");
    TearDown();
    SetUp();
    Tamber_Sim::FintekMonitor& sim = Tamber_Sim::AttachFintekChip(machine(), 0x2E, kBase, 0x05, f71858).monitor;
    const uint16_t id = f71858 ? Tamber_Hardware_LPC::kChipF71858 : Tamber_Hardware_LPC::kChipF71889AD;
    F718XX chip(id, kBase, 0x2E, 0x2F);
    const size_t voltages = chip.GetVoltages().size(), temperatures = chip.GetTemperatures().size(),
                 fans = chip.GetFans().size();
    // Two sets of readings, every input different in each, none of them a
    // value that a zero byte or a neighbour's register would give.
    const auto set = [&](int phase) {
      if (f71858) sim.SetF71858Mode(2);
      for (unsigned i = 0; i < voltages; ++i) sim.SetVoltage(i, (phase ? 1.5 : 0.6) + 0.1 * i);
      for (unsigned i = 0; i < temperatures; ++i)
        sim.SetTemperature(i, f71858 ? (phase ? -3.5 : -20.0) - 10.0 * i : (phase ? 60.0 : 30.0) + 5.0 * i);
      for (unsigned i = 0; i < fans; ++i) sim.SetFanRpm(i, (phase ? 2500.0 : 1000.0) + 100.0 * i);
    };

    const std::vector<Input> reads = FintekReads(id, voltages, temperatures, fans);
    for (size_t n = 0; n < reads.size(); ++n) {
      // The register number to base + 5, then the read of base + 6.
      for (const PortFault& fault : {PortFault{AccessKind::kPortWrite, kBase + 5, static_cast<int>(n), reads[n]},
                                     PortFault{AccessKind::kPortRead, kBase + 6, static_cast<int>(n), reads[n]}}) {
        RunCase(chip, set, fault);
      }
    }
  }
}

TEST_F(ChipPortFaultTest, EmbeddedControllerInputOfAFailedAccessKeepsItsValue) {
  Tamber_Sim::SuperIOChip& sim = Tamber_Sim::AttachSuperIOChip(machine(), 0x4E, 0xFF, 0xFF);
  sim.EnableEmbeddedController();
  EC chip;
  const auto set = [&](int phase) {
    for (unsigned i = 0; i < 22; ++i) sim.SetEcVoltage(i, (phase ? 1.6 : 0.9) + 0.3 * i);
    for (unsigned i = 0; i < 3; ++i) sim.SetEcTemperature(i, (phase ? 61.0 : 33.0) + i);
    for (unsigned i = 0; i < 8; ++i) sim.SetEcFanRpm(i, (phase ? 1544.0 : 700.0) + 300.0 * i);
  };

  // The RAM bytes of an update in reading order: each voltage and fan high
  // byte, then low; the temperatures between them.
  std::vector<Input> bytes;
  for (size_t i = 0; i < 22; ++i) bytes.insert(bytes.end(), 2, {Kind::kVoltage, i});
  for (size_t i = 0; i < 3; ++i) bytes.push_back({Kind::kTemperature, i});
  for (size_t i = 0; i < 8; ++i) bytes.insert(bytes.end(), 2, {Kind::kFan, i});

  // Each byte: six writes of the index port, five of the data port (the
  // address high and low bytes, the data register selected), one read.
  constexpr int kIndexWrites = 6, kDataWrites = 5;
  for (size_t n = 0; n < bytes.size(); ++n) {
    const int b = static_cast<int>(n);
    for (int k = 0; k < kIndexWrites; ++k)
      RunCase(chip, set, {AccessKind::kPortWrite, EC::kIndexPort, b * kIndexWrites + k, bytes[n]});
    for (int k = 0; k < kDataWrites; ++k)
      RunCase(chip, set, {AccessKind::kPortWrite, EC::kDataPort, b * kDataWrites + k, bytes[n]});
    RunCase(chip, set, {AccessKind::kPortRead, EC::kDataPort, b, bytes[n]});
  }
}

}  // namespace
}  // namespace Tamber::Testing
