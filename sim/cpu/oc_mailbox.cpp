/*
 * Models the overclocking mailbox register for each logical processor. A Write with the run bit
 * decodes the request and may wait on a held command under hold_lock_. It then runs the command
 * through Run under lock_ and stores a reply carrying a sequence number and a busy count. Read
 * hands that reply back, with the run bit set until the busy count runs out. The state setters
 * take the same lock_ as the register.
 */
#include "sim/cpu/oc_mailbox.h"

#include <iterator>

namespace Tamber_Sim {
namespace {

constexpr uint64_t kRunBit = uint64_t{1} << 63;

}  // namespace

bool OcMailbox::Read(const LogicalProcessor& lp, uint64_t& value) {
  std::lock_guard<std::mutex> guard(lock_);
  Reply& reply = replies_[lp.index];
  // Example: with busy_reads_ at 2, the first two reads after a request show bit 63 and the third
  // shows the reply without it. A processor never written reads 0.
  if (reply.busy_left > 0) {
    --reply.busy_left;
    value = reply.value | kRunBit;
    return true;
  }
  value = reply.value;
  return true;
}

bool OcMailbox::Write(const LogicalProcessor& lp, uint64_t value) {
  if ((value & kRunBit) != 0) {
    const uint8_t command = static_cast<uint8_t>(value >> 32);
    std::unique_lock<std::mutex> hold(hold_lock_);
    // The wait happens before lock_ is taken, so a held request blocks neither other processors
    // nor ReleaseHeldCommand. It goes on when no command is held, when another command is held, or
    // when the hold names another processor.
    hold_released_.wait(hold, [&] {
      return !held_ || *held_ != command || (held_processor_ && *held_processor_ != lp.index);
    });
  }
  std::lock_guard<std::mutex> guard(lock_);
  Reply& reply = replies_[lp.index];
  if ((value & kRunBit) == 0) {
    reply.value = value;  // a plain store, nothing runs
    // A plain store also cancels any busy reads left.
    reply.busy_left = 0;
    return true;
  }
  // Example: 0x8000021000000000 gives high 0x80000210, so command 0x10, parameter 0x02 and data 0.
  const uint32_t high = static_cast<uint32_t>(value >> 32);
  const uint8_t command = static_cast<uint8_t>(high & 0xFF);
  const uint8_t parameter = static_cast<uint8_t>(high >> 8 & 0xFF);
  uint32_t data = static_cast<uint32_t>(value);
  const uint8_t status = Run(lp, command, parameter, data);
  // One sequence serves all processors, counting 1 to 127 and then 0, so bit 63 of the reply stays
  // clear.
  sequence_ = static_cast<uint8_t>((sequence_ + 1) & 0x7F);
  // Data is kept only on kStatusOk: status 0x1F with sequence 1 gives 0x0100001F00000000.
  reply.value = uint64_t{sequence_} << 56 | uint64_t{status} << 32 | (status == kStatusOk ? data : 0);
  reply.busy_left = busy_reads_;
  return true;
}

uint8_t OcMailbox::Run(const LogicalProcessor& lp, uint8_t command, uint8_t parameter, uint32_t& data) {
  // The run is counted before any forced or locked answer, so those runs show in Runs; `run` is
  // the number of earlier runs, which the drift uses.
  const unsigned run = runs_[command]++;
  auto forced = forced_.find(command);
  if (forced != forced_.end()) {
    const uint8_t status = forced->second.first;
    int& times = forced->second.second;
    // A negative count never reaches 0, so the status stays forced for every run. A forced status
    // leaves `data` as the request gave it, so a forced kStatusOk echoes the request's data.
    if (times > 0 && --times == 0) forced_.erase(forced);
    return status;
  }
  const bool is_write = command == 0x11 || command == 0x17 || command == 0x1D;
  if (is_write && locked_) return kStatusLocked;

  // Both threads of a core map to this one key.
  const CoreKey core{lp.package, lp.core};
  uint8_t status = kStatusOk;
  switch (command) {
    case 0x03:
      if (!memory_ratio_word_) return kStatusUnsupported;
      data = *memory_ratio_word_;
      break;
    case 0x05:
      if (!base_clock_khz_) return kStatusUnsupported;
      data = *base_clock_khz_;
      break;
    case 0x10: {
      if (parameter >= domain_count_) return kStatusInvalidDomain;
      auto it = domains_.find({lp.package, lp.core, parameter});
      // A domain with no default reads 0.
      data = it != domains_.end() ? it->second : domain_default_[parameter];
      break;
    }
    case 0x11:
      if (parameter >= domain_count_) return kStatusInvalidDomain;
      domains_[{lp.package, lp.core, parameter}] = data;
      break;
    case 0x16:
      data = current_limit_;
      break;
    case 0x17:
      // Bit 15 locks the current limit until the next reset.
      if (current_limit_ & 0x8000u) return kStatusLocked;
      // The lock is tested on the stored word, so the write that sets bit 15 still succeeds and
      // only later writes fail.
      current_limit_ = data;
      break;
    case 0x1C: {
      auto it = ratio_limits_.find(core);
      data = it != ratio_limits_.end() ? it->second : ratio_limit_default_;
      break;
    }
    case 0x1D:
      ratio_limits_[core] = data;
      break;
    default:
      return kStatusUnsupported;
  }
  // Only a command that got through the switch drifts. For a write command only the reply changes,
  // and the stored word stays as written. Example: the third run of 0x16 with limit 0x100 answers
  // 0x102.
  if (drift_[command]) data += run;
  return status;
}

void OcMailbox::SetBaseClockKhz(std::optional<uint32_t> khz) {
  std::lock_guard<std::mutex> guard(lock_);
  base_clock_khz_ = khz;
}

void OcMailbox::SetMemoryRatioWord(std::optional<uint32_t> word) {
  std::lock_guard<std::mutex> guard(lock_);
  memory_ratio_word_ = word;
}

void OcMailbox::SetDomainConfig(uint8_t domain, uint32_t word) {
  std::lock_guard<std::mutex> guard(lock_);
  domain_default_[domain] = word;
  // Erasing the per-core words of `domain` makes every core read the new default.
  for (auto it = domains_.begin(); it != domains_.end();)
    it = std::get<2>(it->first) == domain ? domains_.erase(it) : std::next(it);
}

void OcMailbox::SetDomainConfig(unsigned package, unsigned core, uint8_t domain, uint32_t word) {
  std::lock_guard<std::mutex> guard(lock_);
  domains_[{package, core, domain}] = word;
}

uint32_t OcMailbox::DomainConfig(unsigned package, unsigned core, uint8_t domain) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = domains_.find({package, core, domain});
  if (it != domains_.end()) return it->second;
  auto d = domain_default_.find(domain);
  return d == domain_default_.end() ? 0 : d->second;
}

void OcMailbox::SetCurrentLimitWord(uint32_t word) {
  std::lock_guard<std::mutex> guard(lock_);
  current_limit_ = word;
}

uint32_t OcMailbox::CurrentLimitWord() const {
  std::lock_guard<std::mutex> guard(lock_);
  return current_limit_;
}

void OcMailbox::SetCoreRatioLimitWord(uint32_t word) {
  std::lock_guard<std::mutex> guard(lock_);
  ratio_limit_default_ = word;
  // Clearing the per-core limits makes every core read the new word.
  ratio_limits_.clear();
}

void OcMailbox::SetCoreRatioLimitWord(unsigned package, unsigned core, uint32_t word) {
  std::lock_guard<std::mutex> guard(lock_);
  ratio_limits_[{package, core}] = word;
}

uint32_t OcMailbox::CoreRatioLimitWord(unsigned package, unsigned core) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = ratio_limits_.find({package, core});
  return it != ratio_limits_.end() ? it->second : ratio_limit_default_;
}

void OcMailbox::SetDomainCount(uint8_t count) {
  std::lock_guard<std::mutex> guard(lock_);
  domain_count_ = count;
}

void OcMailbox::SetBusyReads(unsigned reads) {
  std::lock_guard<std::mutex> guard(lock_);
  busy_reads_ = reads;
}

void OcMailbox::ForceStatus(uint8_t command, uint8_t status, int times) {
  std::lock_guard<std::mutex> guard(lock_);
  if (times == 0)
    forced_.erase(command);
  else
    forced_[command] = {status, times};
}

void OcMailbox::DriftData(uint8_t command, bool drift) {
  std::lock_guard<std::mutex> guard(lock_);
  drift_[command] = drift;
}

void OcMailbox::SetLocked(bool locked) {
  std::lock_guard<std::mutex> guard(lock_);
  locked_ = locked;
}

void OcMailbox::HoldCommand(uint8_t command, std::optional<unsigned> processor) {
  std::lock_guard<std::mutex> guard(hold_lock_);
  // Only requests that reach the wait test the hold; a request already past it runs to its end.
  held_ = command;
  held_processor_ = processor;
}

void OcMailbox::ReleaseHeldCommand() {
  {
    std::lock_guard<std::mutex> guard(hold_lock_);
    // held_processor_ stays set, but with no command held the wait's first test lets every request
    // through.
    held_.reset();
  }
  hold_released_.notify_all();
}

unsigned OcMailbox::Runs(uint8_t command) const {
  std::lock_guard<std::mutex> guard(lock_);
  // find, not operator[], so a command never run reads 0 and no entry is added.
  auto it = runs_.find(command);
  return it == runs_.end() ? 0 : it->second;
}

}  // namespace Tamber_Sim
