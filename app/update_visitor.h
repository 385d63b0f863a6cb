#pragma once

#include "hardware/model/element.h"

namespace Tamber_GUI {

// The once-a-second refresh of the whole model: the computer hands the walk
// to each hardware, every hardware updates its sensors, then its
// sub-hardware does, in list order.
class UpdateVisitor : public Tamber_Hardware::IVisitor {
 public:
  void VisitComputer(Tamber_Hardware::IComputer* computer) override;
  void VisitHardware(Tamber_Hardware::IHardware* hardware) override;
  void VisitSensor(Tamber_Hardware::ISensor*) override {}
  void VisitParameter(Tamber_Hardware::IParameter*) override {}
};

}  // namespace Tamber_GUI
