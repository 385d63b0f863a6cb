#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tamber_Sim {

class Machine;
class SmbusHostController;

// Where a board's sensor input sits.
enum class SensorChipSlot : uint8_t {
  kFintek,        // Fintek Super I/O at 0x2E, hardware monitor at 0x0A05
  kEc,            // embedded controller behind the Super I/O window at 0x4E
  kBoardMonitor,  // SMBus 0x50
  kLpc1224,       // SMBus 0x92
  kNctNear,       // NCT7802Y at 0x58 (0x5C when another chip holds 0x58)
  kNctFar,        // NCT7802Y at 0x5A (0x5E likewise)
};

// The network between a rail and its chip pin: a top resistor from the rail
// and a bottom resistor to a reference voltage (ground in most places), so
// pin = (rail * bottom + reference * top) / (top + bottom).
struct PinNetwork {
  double top = 0.0;
  double bottom = 1.0;
  double reference = 0.0;

  double PinVolts(double rail) const { return (rail * bottom + reference * top) / (top + bottom); }
  double RailVolts(double pin) const { return (pin * (top + bottom) - reference * top) / bottom; }
};

// One voltage rail of a board as it reaches a chip input.
struct BoardRail {
  SensorChipSlot slot;
  unsigned input;
  std::string name;  // the board's name for the rail (silk-screen, not the program's)
  double nominal;    // volts
  PinNetwork network;
};

// A temperature or fan input of a chip: its resting value (degrees, RPM).
struct BoardReading {
  SensorChipSlot slot;
  unsigned input;
  double resting;
};

// The sensor side of a simulated board: which chips it carries and where,
// its rails and their networks, its temperatures and fans.
struct BoardSensors {
  bool fintek = false;
  uint8_t fintek_revision = 5;
  bool ec = false;
  bool board_monitor = false;
  bool lpc1224 = false;
  std::optional<uint8_t> nct_near;  // address
  std::optional<uint8_t> nct_far;
  std::vector<BoardRail> rails;
  std::vector<BoardReading> temperatures;
  std::vector<BoardReading> fans;
};

// The sensors of board `model` (0 to 36): the board's own circuit, written
// from each rail's nominal voltage.
BoardSensors DescribeBoardSensors(int model);

// The readings at one moment: rails a little off nominal, temperatures and
// fans drifting slowly around their resting values with a little noise; a
// pure function of the seed and the step.
class BoardPhysics {
 public:
  BoardPhysics(BoardSensors sensors, uint64_t seed) : sensors_(std::move(sensors)), seed_(seed) {}

  const BoardSensors& sensors() const { return sensors_; }
  double RailVolts(size_t rail, uint64_t step) const;
  double Temperature(size_t reading, uint64_t step) const;
  double FanRpm(size_t reading, uint64_t step) const;

 private:
  double Noise(uint64_t channel, uint64_t step) const;  // in [-1, 1)
  BoardSensors sensors_;
  uint64_t seed_;
};

// The chips a board carries, attached to the machine and fed by its physics.
// The readings move on by one step each time the program starts a new pass
// over a chip's registers (a register read a second time), so every refresh
// sees new values and a run is repeatable.
class BoardSensorSet {
 public:
  // Attaches the board's chips; the set lives as long as the machine's
  // devices (the machine holds it).
  static std::shared_ptr<BoardSensorSet> Attach(Machine& machine, SmbusHostController& smbus, BoardSensors sensors,
                                                uint64_t seed);

  const BoardPhysics& physics() const { return physics_; }
  uint64_t step() const { return step_; }
  // Writes the readings of `step` into every chip.
  void Apply(uint64_t step);
  // One step on (the trigger the chips' devices pull).
  void Advance() { Apply(step_ + 1); }

  struct Chips;
  BoardSensorSet(BoardSensors sensors, uint64_t seed);
  ~BoardSensorSet();

 private:
  BoardPhysics physics_;
  uint64_t step_ = 0;
  std::unique_ptr<Chips> chips_;
};

}  // namespace Tamber_Sim
