#pragma once

// The common ground of the hardware model: every node is an IElement and the
// once-a-second walk is an IVisitor.
namespace Tamber_Hardware {

class IVisitor;

class IElement {
 public:
  virtual ~IElement() = default;

  // Hands this element to the visit operation of `visitor` that matches its
  // kind. Elements that accept visitors raise std::invalid_argument for a
  // null visitor.
  virtual void Accept(IVisitor* visitor) = 0;

  // Calls Accept with the same visitor on each child element.
  virtual void Traverse(IVisitor* visitor) = 0;
};

class IComputer;
class IHardware;
class ISensor;
class IParameter;

class IVisitor {
 public:
  virtual ~IVisitor() = default;
  virtual void VisitComputer(IComputer* computer) = 0;
  virtual void VisitHardware(IHardware* hardware) = 0;
  virtual void VisitSensor(ISensor* sensor) = 0;
  virtual void VisitParameter(IParameter* parameter) = 0;
};

}  // namespace Tamber_Hardware
