#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "sim/msr.h"

namespace Tamber_Sim {

// The overclocking mailbox behind MSR 0x150, one per logical processor.
//
// A write with bit 63 set runs the command in bits 39:32 with the parameter
// in bits 47:40 and the data in bits 31:0. The reply (status in bits 39:32,
// data in bits 31:0) shows after the configured number of busy reads, which
// see bit 63 still set. Bits 62:56 of the reply carry a sequence number that
// a second request copies back, as the processor expects.
//
// Commands: 0x03 memory ratio, 0x05 base clock (kHz), 0x10/0x11 the domain
// configuration word of the domain in the parameter (per core: the IA domain
// takes a ratio per core), 0x16/0x17 the current-limit word (bit 15 locks
// it: 0x17 then answers kStatusLocked), 0x1C/0x1D the ratio limit of the core
// the command runs on. Anything else answers kStatusUnsupported. A command
// the processor does not have (base clock on a part that does not report it)
// answers the same.
//
// The register itself (request, busy reads, reply) is per logical processor;
// the state the commands reach is per core, as on the processor: the two
// threads of a core address one ratio limit and one IA domain word.
//
// Injectable behaviour: busy reads per command, a forced status for the next
// runs of a command, data that changes from one run to the next, and a
// processor that refuses every write command.
class OcMailbox : public IMsrRegister {
 public:
  static constexpr uint8_t kStatusOk = 0x00;
  static constexpr uint8_t kStatusLocked = 0x01;
  static constexpr uint8_t kStatusInvalidDomain = 0x02;
  static constexpr uint8_t kStatusUnsupported = 0x1F;

  bool Read(const LogicalProcessor& lp, uint64_t& value) override;
  bool Write(const LogicalProcessor& lp, uint64_t value) override;

  // State.
  void SetBaseClockKhz(std::optional<uint32_t> khz);
  void SetMemoryRatioWord(std::optional<uint32_t> word);
  // The domain word of every core.
  void SetDomainConfig(uint8_t domain, uint32_t word);
  void SetDomainConfig(unsigned package, unsigned core, uint8_t domain, uint32_t word);
  uint32_t DomainConfig(unsigned package, unsigned core, uint8_t domain) const;
  void SetCurrentLimitWord(uint32_t word);
  uint32_t CurrentLimitWord() const;
  void SetCoreRatioLimitWord(uint32_t word);  // every core
  void SetCoreRatioLimitWord(unsigned package, unsigned core, uint32_t word);
  uint32_t CoreRatioLimitWord(unsigned package, unsigned core) const;
  // Highest domain the processor has (0 to 5); beyond it: invalid domain.
  void SetDomainCount(uint8_t count);

  // Faults and quirks.
  void SetBusyReads(unsigned reads);  // every command
  // The next `times` runs of `command` answer `status` (kAlways-style -1:
  // every run).
  void ForceStatus(uint8_t command, uint8_t status, int times = 1);
  // Each run of `command` answers its data plus the number of runs before
  // it, so two runs never agree.
  void DriftData(uint8_t command, bool drift);
  // Write commands (0x11, 0x17, 0x1D) answer kStatusLocked and change
  // nothing.
  void SetLocked(bool locked);

  // Requests of `command` (on `processor` only, when given) wait inside the
  // register write until ReleaseHeldCommand: a processor busy with a command
  // that does not end.
  void HoldCommand(uint8_t command, std::optional<unsigned> processor = std::nullopt);
  void ReleaseHeldCommand();

  // Inspection: runs per command.
  unsigned Runs(uint8_t command) const;

 private:
  struct Reply {
    uint64_t value = 0;
    unsigned busy_left = 0;
  };
  using CoreKey = std::pair<unsigned, unsigned>;

  // Runs a command for `lp` (lock held); returns the status and sets `data`.
  uint8_t Run(const LogicalProcessor& lp, uint8_t command, uint8_t parameter, uint32_t& data);

  mutable std::mutex lock_;
  std::mutex hold_lock_;
  std::condition_variable hold_released_;
  std::optional<uint8_t> held_;
  std::optional<unsigned> held_processor_;
  std::map<unsigned, Reply> replies_;  // by logical processor
  std::optional<uint32_t> base_clock_khz_;
  std::optional<uint32_t> memory_ratio_word_;
  std::map<uint8_t, uint32_t> domain_default_;
  std::map<std::tuple<unsigned, unsigned, uint8_t>, uint32_t> domains_;
  uint32_t current_limit_ = 0;
  uint32_t ratio_limit_default_ = 0;
  std::map<CoreKey, uint32_t> ratio_limits_;
  uint8_t domain_count_ = 6;
  unsigned busy_reads_ = 0;
  std::map<uint8_t, std::pair<uint8_t, int>> forced_;
  std::map<uint8_t, bool> drift_;
  bool locked_ = false;
  std::map<uint8_t, unsigned> runs_;
  uint8_t sequence_ = 0;
};

}  // namespace Tamber_Sim
