#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "sim/topology.h"

namespace Tamber_Sim {

// Which logical processors share one copy of a register.
enum class MsrScope { kThread, kCore, kPackage };

// One model-specific register of the machine's processors. Read and Write
// run on behalf of logical processor `lp`; false is a fault (as the general
// protection fault a real processor raises), which the access reports as a
// failure.
class IMsrRegister {
 public:
  virtual ~IMsrRegister() = default;
  virtual bool Read(const LogicalProcessor& lp, uint64_t& value) = 0;
  virtual bool Write(const LogicalProcessor& lp, uint64_t value) = 0;
};

// A register that stores its value, one copy per thread, core or package.
// Bits outside `write_mask` keep their value on a write; `read_only` faults
// every write. Subclass it (override Read/Write, call the base for storage)
// to model a register with behaviour.
class StoredMsr : public IMsrRegister {
 public:
  StoredMsr(MsrScope scope, uint64_t initial, uint64_t write_mask = ~uint64_t{0}, bool read_only = false)
      : scope_(scope), initial_(initial), write_mask_(write_mask), read_only_(read_only) {}

  bool Read(const LogicalProcessor& lp, uint64_t& value) override;
  bool Write(const LogicalProcessor& lp, uint64_t value) override;

  MsrScope scope() const { return scope_; }
  // The copy `lp` sees, without side effects; Poke sets it whatever the mask.
  uint64_t Peek(const LogicalProcessor& lp) const;
  void Poke(const LogicalProcessor& lp, uint64_t value);
  // Every copy to one value.
  void PokeAll(uint64_t value);

 protected:
  uint64_t Key(const LogicalProcessor& lp) const;

 private:
  MsrScope scope_;
  uint64_t initial_;
  uint64_t write_mask_;
  bool read_only_;
  mutable std::mutex lock_;
  std::map<uint64_t, uint64_t> values_;  // copies that differ from `initial_`
};

// A register served by two functions (either may be empty: reads then fault,
// writes then fault).
class FunctionMsr : public IMsrRegister {
 public:
  using ReadFunction = std::function<bool(const LogicalProcessor&, uint64_t&)>;
  using WriteFunction = std::function<bool(const LogicalProcessor&, uint64_t)>;
  FunctionMsr(ReadFunction read, WriteFunction write) : read_(std::move(read)), write_(std::move(write)) {}
  bool Read(const LogicalProcessor& lp, uint64_t& value) override { return read_ && read_(lp, value); }
  bool Write(const LogicalProcessor& lp, uint64_t value) override { return write_ && write_(lp, value); }

 private:
  ReadFunction read_;
  WriteFunction write_;
};

}  // namespace Tamber_Sim
