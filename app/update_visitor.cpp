/*
 * Refreshes the model: the computer passes this visitor to each hardware, which updates and then
 * visits its sub-hardware.
 */
#include "app/update_visitor.h"

#include "hardware/model/icomputer.h"
#include "hardware/model/ihardware.h"

namespace Tamber_GUI {

void UpdateVisitor::VisitComputer(Tamber_Hardware::IComputer* computer) { computer->Traverse(this); }

void UpdateVisitor::VisitHardware(Tamber_Hardware::IHardware* hardware) {
  hardware->Update();
  for (Tamber_Hardware::IHardware* sub : hardware->GetSubHardware()) sub->Accept(this);
}

}  // namespace Tamber_GUI
