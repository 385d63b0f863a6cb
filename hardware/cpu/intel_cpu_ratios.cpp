// The Intel processor's ratios and turbo: per-core turbo ratios (turbo groups
// on Skylake-X), the all-core ratio, the ring (mesh) ratio and the turbo
// switch; reading them at start-up and restoring the saved ones; the
// Broadwell-E ratio-limit workers.
//
// Per-core work follows the topology view: core k is GetTopology() core k and
// is addressed on its first logical processor, whatever the numbering and
// however many threads a core has.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "common/text.h"
#include "hardware/cpu/affinity_scope.h"
#include "hardware/cpu/intel_cpu.h"
#include "hardware/cpu/turbo_groups.h"
#include "hardware/driver/oc_mailbox.h"
#include "hardware/driver/ring0.h"
#include "hardware/model/identifier.h"
#include "hardware/settings/settings.h"
#include "platform/platform.h"

namespace Tamber_Hardware_CPU {
namespace {

using Tamber_Hardware::ValueSource;

constexpr uint8_t kDomainIa = 0;
constexpr uint8_t kDomainRing = 2;
constexpr uint64_t kCommitBit = uint64_t{1} << 63;
constexpr uint64_t kTurboDisableBit = uint64_t{1} << 38;
constexpr uint8_t kWorkerRatioLimit = 80;
constexpr uint32_t kHaswellEPauseMs = 500;
constexpr int32_t kMaxRatio = 255;
constexpr int32_t kMaxRingRatio = 0x7F;  // MSR 0x620 bits 6:0

std::atomic<int> g_worker_wait_ms{IntelCPU::kRatioWorkerWaitMs};
// MailboxFree waits for the workers of every processor.
constexpr uint32_t kEveryProcessor = ~0u;

// The end of a bounded wait for the ratio-limit workers that starts now.
std::chrono::steady_clock::time_point WorkerDeadline() {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(g_worker_wait_ms.load());
}

bool FitsRatio(int64_t ratio) { return ratio >= 0 && ratio <= kMaxRatio; }
bool BoardClockChip(Tamber_Hardware::BoardModel board) { return board >= 7 && board <= 9; }
uint8_t Byte(uint64_t value, size_t index) { return static_cast<uint8_t>(value >> (8 * index)); }

// The range a saved core, ring or all-core ratio must lie in to be used: the
// processor's own limits, as the ratio sliders have them.
struct RatioRange {
  int32_t minimum = static_cast<int32_t>(GenericCPU::kPresetRatioMinimum);
  int32_t maximum = static_cast<int32_t>(GenericCPU::kPresetRatioMaximum);
};

RatioRange SavedRatioRange(IntelCPU& cpu) {
  uint32_t minimum = 0, maximum = 0;
  if (!cpu.GetRatioLimits(&minimum, &maximum, nullptr)) return {};
  return {static_cast<int32_t>(minimum), static_cast<int32_t>(maximum)};
}

// Holds the process affinity for a scope and gives the saved mask back on
// every way out.
class ProcessAffinityScope {
 public:
  ProcessAffinityScope() : saved_(Tamber_Platform::Affinity().GetProcessAffinity()) {}
  ~ProcessAffinityScope() {
    if (saved_) Tamber_Platform::Affinity().SetProcessAffinity(*saved_);
  }
  ProcessAffinityScope(const ProcessAffinityScope&) = delete;
  ProcessAffinityScope& operator=(const ProcessAffinityScope&) = delete;

  bool ok() const { return saved_.has_value(); }
  bool MoveTo(uint64_t mask) { return Tamber_Platform::Affinity().SetProcessAffinity(mask); }

 private:
  std::optional<uint64_t> saved_;
};

}  // namespace

// One ratio-limit worker: its thread, the flag it raises when its body has
// ended and whether its mailbox request went through.
struct IntelCPU::RatioWorker {
  uint32_t processor = 0;
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  bool raised = false;
  std::unique_ptr<Tamber_Platform::IThread> thread;  // joins when destroyed

  // True when the body has ended by `deadline`.
  bool EndedBy(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> guard(lock);
    return ended.wait_until(guard, deadline, [this] { return done; });
  }
  bool Ended() {
    std::lock_guard<std::mutex> guard(lock);
    return done;
  }
  bool Raised() {
    std::lock_guard<std::mutex> guard(lock);
    return done && raised;
  }
};

// --- Helpers ----------------------------------------------------------------

std::string IntelCPU::RatioKey(const std::string& part) const {
  return Tamber_Hardware::Identifier(GetIdentifier(), {part}).ToString();
}

std::string IntelCPU::CoreRatioKey(size_t core) const {
  const std::string index = Tamber::Text::Format("%d", static_cast<int>(core));
  return Tamber_Hardware::Identifier(GetIdentifier(), {"CoreRatio", index}).ToString();
}

int32_t IntelCPU::SavedValue(const std::string& key, int32_t fallback, int32_t low, int32_t high) const {
  if (settings_ == nullptr) return fallback;
  const std::string text = settings_->GetString(key, Tamber::Text::Format("%d", fallback));
  // A value this program did not write (not a number, out of range) counts
  // as no value: it must never reach a register.
  const std::optional<int32_t> value = Tamber::Text::ParseExactInt32(text);
  if (!value || *value < low || *value > high) return fallback;
  return *value;
}

void IntelCPU::SaveValue(const std::string& key, int64_t value) {
  if (settings_ != nullptr) settings_->SetString(key, Tamber::Text::Format("%d", static_cast<int>(value)));
}

size_t IntelCPU::LoopCores() const {
  return std::min(static_cast<size_t>(std::max(core_count_, 0)), topology_.CoreCount());
}

uint32_t IntelCPU::PackageProcessor() const { return FirstThread().GetThread(); }

uint32_t IntelCPU::CurrentProcessor() const { return Tamber_Platform::Affinity().CurrentProcessor(); }

bool IntelCPU::ReadPackageMsr64(uint32_t msr, uint64_t* value) const {
  uint32_t eax = 0, edx = 0;
  if (!ReadPackageMsr(msr, &eax, &edx)) return false;
  *value = static_cast<uint64_t>(edx) << 32 | eax;
  return true;
}

bool IntelCPU::WritePackageMsr64(uint32_t msr, uint64_t value) const {
  ThreadAffinityScope pin(FirstThread().GetAffinityMask());
  return pin.ok() && Ring0::WriteMsr(msr, static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
}

template <class RatioOfCore>
void IntelCPU::WriteTargetRatios(RatioOfCore ratio) {
  for (size_t core = 0; core < LoopCores(); ++core) {
    for (uint32_t processor : topology_.Processors(core)) {
      const uint64_t mask = uint64_t{1} << (processor & 63);
      uint32_t eax = 0, edx = 0;
      {
        ThreadAffinityScope pin(mask);
        if (!pin.ok() || !Ring0::ReadMsr(kMsrPerfControl, &eax, &edx)) continue;
      }
      eax = (eax & ~0xFF00u) | static_cast<uint32_t>(ratio(core) & 0xFF) << 8;
      ThreadAffinityScope pin(mask);
      if (pin.ok()) Ring0::WriteMsr(kMsrPerfControl, eax, edx);
    }
  }
}

bool IntelCPU::WritePerCoreMailbox(uint8_t read_command, uint8_t write_command) {
  ProcessAffinityScope scope;
  if (!scope.ok()) return false;
  bool all = true;
  for (size_t core = 0; core < LoopCores(); ++core) {
    const uint32_t processor = topology_.FirstProcessor(core);
    uint32_t data = 0;
    if (!scope.MoveTo(topology_.FirstProcessorMask(core)) || !MailboxFree(processor) ||
        !Ring0::ReadOcMailbox(read_command, kDomainIa, &data) ||
        !Ring0::WriteOcMailbox(write_command, kDomainIa,
                               Ring0::WithOcRatio(data, static_cast<uint8_t>(core_ratios_[core])))) {
      all = false;
    }
  }
  return all;
}

// --- Ratio limits and start-up --------------------------------------------

bool IntelCPU::GetRatioLimits(uint32_t* minimum, uint32_t* maximum, uint32_t* one_core_limit) {
  uint64_t info = 0, limits = 0;
  if (!ReadPackageMsr64(kMsrPlatformInfo, &info) || !ReadPackageMsr64(kMsrTurboRatioLimit, &limits)) return false;
  const uint32_t low = Byte(info, 5);  // bits 47:40, maximum efficiency ratio
  const uint32_t one_core = Byte(limits, 0);
  uint32_t high = one_core;
  switch (microarchitecture_) {
    case kSandyBridge:
    case kSandyBridgeE:
      high = 57;
      break;
    case kIvyBridge:
    case kIvyBridgeE:
      high = 63;
      break;
    case kHaswell:
    case kHaswellE:
    case kBroadwell:
    case kBroadwellE:
    case kSkylakeX:
      high = 80;
      break;
    case kSkylake:
    case kKabyLake:
    case kKabyLakeX:
    case kCoffeeLake:
      high = 83;
      break;
    default:
      break;
  }
  if (low > high) return false;
  if (minimum) *minimum = low;
  if (maximum) *maximum = high;
  if (one_core_limit) *one_core_limit = one_core;
  return true;
}

void IntelCPU::ReadRatioState() {
  if (microarchitecture_ == kSkylakeX) {
    ReadStartupRatiosSkylakeX();
    return;
  }
  uint32_t minimum = 0, one_core = 0;
  std::optional<uint32_t> maximum;
  if (uint32_t high = 0; GetRatioLimits(&minimum, &high, &one_core)) maximum = high;

  uint64_t limits = 0;
  if (!ReadPackageMsr64(kMsrTurboRatioLimit, &limits)) return;
  const size_t count = core_ratios_.size();
  bool uniform = true;
  for (size_t i = 0; i < std::min<size_t>(count, 8); ++i) {
    core_ratios_[i] = Byte(limits, i);
    if (!maximum || Byte(limits, i) != *maximum) uniform = false;
  }
  // Cores 8 to 15 in MSR 0x1AE, 16 to 23 in MSR 0x1AF; a register that does
  // not read leaves its cores for the next one.
  size_t next = 8;
  for (uint32_t msr : {kMsrTurboRatioLimit1, kMsrTurboRatioLimit2}) {
    if (next >= count) break;
    // Eight cores a register, and none beyond the 24th.
    const size_t end = std::min<size_t>({count, msr == kMsrTurboRatioLimit1 ? size_t{16} : size_t{24}, next + 8});
    uint64_t value = 0;
    if (!ReadPackageMsr64(msr, &value)) continue;
    for (size_t j = 0; next < end; ++j, ++next) core_ratios_[next] = Byte(value, j);
  }
  for (int32_t ratio : core_ratios_)
    if (ratio != core_ratios_[0]) uniform = false;

  uint32_t all_core = 255;
  if (microarchitecture_ >= kSandyBridge && microarchitecture_ <= kIvyBridgeE) {
    uint32_t value = 0;
    if (Ring0::ReadPciConfig(kAllCoreRatioAddress, kAllCoreRatioRegister, 4, &value)) all_core = value & 0xFF;
  } else if (microarchitecture_ == kHaswell) {
    uint32_t base = 0, value = 0;
    if (Ring0::GetMchBar(&base) && Ring0::ReadPhysicalMemory(uint64_t{base} + kMchBarAllCoreRatio, &value) == 4)
      all_core = value & 0xFF;
    if (all_core == 255) uniform = false;
  }

  if (!uniform) {
    RestoreSavedCoreRatios();
    return;
  }
  all_core_ratio_available_ = 1;
  const RatioRange range = SavedRatioRange(*this);
  const int32_t saved =
      SavedValue(RatioKey("OrloTamberRatio"), static_cast<int32_t>(all_core), range.minimum, range.maximum);
  if (static_cast<uint32_t>(saved) != all_core)
    SetOrloTamberRatio(static_cast<uint32_t>(saved));
  else
    all_core_ratio_ = static_cast<uint32_t>(saved);
}

void IntelCPU::ReadStartupRatiosSkylakeX() {
  per_core_ratio_mode_ = 0;
  {
    // Read once at start-up; the answer is not used.
    ThreadAffinityScope pin(FirstThread().GetAffinityMask());
    uint32_t unused = 0;
    if (pin.ok()) Ring0::ReadOcMailbox(Ring0::kOcReadCoreRatioLimit, 0, &unused);
  }
  uint64_t counts = 0;
  if (!ReadPackageMsr64(kMsrTurboRatioLimit1, &counts)) return;
  if (counts == 0) {
    // No groups: each core has its own ratio limit.
    per_core_ratio_mode_ = 1;
    ProcessAffinityScope scope;
    if (scope.ok()) {
      for (size_t core = 0; core < LoopCores(); ++core) {
        uint32_t data = 0;
        if (scope.MoveTo(topology_.FirstProcessorMask(core)) &&
            Ring0::ReadOcMailbox(Ring0::kOcReadCoreRatioLimit, 0, &data))
          core_ratios_[core] = static_cast<int32_t>(data & 0xFF);
      }
    }
  } else if (uint64_t ratios = 0; ReadPackageMsr64(kMsrTurboRatioLimit, &ratios)) {
    core_ratios_ = DecodeTurboGroups(counts, ratios, core_ratios_.size());
  }
  RestoreSavedCoreRatios();
}

void IntelCPU::RestoreSavedCoreRatios() {
  // A core whose saved ratio is out of range keeps the ratio it has.
  const RatioRange range = SavedRatioRange(*this);
  bool differs = false;
  for (size_t core = 0; core < core_ratios_.size(); ++core) {
    const int32_t saved = SavedValue(CoreRatioKey(core), core_ratios_[core], range.minimum, range.maximum);
    if (saved != core_ratios_[core]) differs = true;
    core_ratios_[core] = saved;
  }
  // Runs before the sensors exist: the clock refresh inside does nothing.
  if (differs) SetCoreRatios(0, nullptr);
}

void IntelCPU::RestoreRingRatioAndTurbo() {
  const uint32_t ring = GetRingRatio(ValueSource::Hardware);
  const RatioRange range = SavedRatioRange(*this);
  const int32_t saved_ring =
      SavedValue(RatioKey("RingRatio"), static_cast<int32_t>(ring), range.minimum, range.maximum);
  if (static_cast<uint32_t>(saved_ring) != ring)
    SetRingRatio(static_cast<uint32_t>(saved_ring));
  else
    ring_ratio_ = static_cast<uint32_t>(saved_ring);

  const uint32_t turbo = GetTurboMode(ValueSource::Hardware);
  const int32_t saved_turbo = SavedValue(RatioKey("TurboMode"), static_cast<int32_t>(turbo), 0, 1);
  if (static_cast<uint32_t>(saved_turbo) != turbo)
    SetTurboMode(static_cast<uint32_t>(saved_turbo));
  else
    turbo_mode_ = static_cast<uint32_t>(saved_turbo);
}

// --- Per-core ratios --------------------------------------------------------

std::vector<int32_t>& IntelCPU::GetCoreRatios(ValueSource source) {
  if (source == ValueSource::Settings) {
    const RatioRange range = SavedRatioRange(*this);
    for (size_t core = 0; core < core_ratios_.size(); ++core)
      core_ratios_[core] = SavedValue(CoreRatioKey(core), core_ratios_[core], range.minimum, range.maximum);
  } else if (source == ValueSource::Hardware) {
    uint64_t limits = 0;
    if (ReadPackageMsr64(kMsrTurboRatioLimit, &limits))
      for (size_t core = 0; core < core_ratios_.size(); ++core) core_ratios_[core] = core < 8 ? Byte(limits, core) : 0;
  }
  return core_ratios_;
}

bool IntelCPU::SetCoreRatios(uint32_t skip_refresh, const TurboGroups* groups) {
  // A ratio that does not fit its byte is refused before anything is
  // written.
  if (!std::all_of(core_ratios_.begin(), core_ratios_.end(), FitsRatio)) return false;
  if (groups && !FitsTurboGroups(*groups)) return false;

  uint64_t info = 0;
  if (!ReadPackageMsr64(kMsrPlatformInfo, &info) || (info >> 28 & 1) == 0) return false;  // not programmable

  WriteTargetRatios([this](size_t core) { return core_ratios_[core]; });

  const bool skylake_x = microarchitecture_ == kSkylakeX;
  const bool per_core_mode = skylake_x && per_core_ratio_mode_ != 0;
  TurboGroups built{};
  if (skylake_x && !per_core_mode && groups == nullptr) {
    // The constructor restores saved per-core ratios without groups: they are
    // built from the ratios, as the Overclocking page builds them.
    built = BuildTurboGroups(core_ratios_);
    groups = &built;
  }

  uint64_t limits = 0;
  if (!per_core_mode) {
    for (size_t i = std::min<size_t>(core_ratios_.size(), 24); i-- > 0;) {
      limits = limits << 8 | static_cast<uint64_t>(core_ratios_[i]);
      SaveValue(CoreRatioKey(i), core_ratios_[i]);
    }
    if (skylake_x) limits = EncodeTurboGroups(*groups).ratios;
  }
  if (!WritePackageMsr64(kMsrTurboRatioLimit, limits)) {
    if (skylake_x && BoardClockChip(board_model_) && skip_refresh == 0) RefreshClockSensors();
    return false;
  }

  bool result = true;
  switch (microarchitecture_) {
    case kIvyBridge:
    case kIvyBridgeE: {
      uint64_t value = 0;
      result = ReadPackageMsr64(kMsrTurboRatioLimit1, &value) &&
               WritePackageMsr64(kMsrTurboRatioLimit1, value | kCommitBit);
      break;
    }
    case kHaswellE:
      result = CommitHaswellE();
      break;
    case kBroadwellE:
      result = CommitBroadwellE();
      break;
    case kSkylake:
    case kKabyLake:
    case kKabyLakeX:
    case kCoffeeLake:
      result = WritePerCoreMailbox(Ring0::kOcReadDomainConfig, Ring0::kOcWriteDomainConfig);
      break;
    case kSkylakeX:
      result = !per_core_mode && WritePackageMsr64(kMsrTurboRatioLimit1, EncodeTurboGroups(*groups).counts) &&
               WritePerCoreMailbox(Ring0::kOcReadDomainConfig, Ring0::kOcWriteDomainConfig);
      break;
    default:
      break;
  }

  if (skylake_x) {
    const bool limits_written = WritePerCoreMailbox(Ring0::kOcReadCoreRatioLimit, Ring0::kOcWriteCoreRatioLimit);
    if (per_core_mode) {
      // The turbo limit goes up to the highest per-core limit on every byte,
      // also when a core's limit was refused: 0x1AD must not stay 0.
      const int32_t highest =
          core_ratios_.empty() ? 0 : *std::max_element(core_ratios_.begin(), core_ratios_.end());
      const bool turbo_limit_written =
          WritePackageMsr64(kMsrTurboRatioLimit, static_cast<uint64_t>(highest) * 0x0101010101010101ull);
      result = limits_written && turbo_limit_written;
    } else {
      result = result && limits_written;
    }
    if (BoardClockChip(board_model_) && skip_refresh == 0) RefreshClockSensors();
  } else if (microarchitecture_ <= kHaswell && result && !core_ratios_.empty()) {
    result = SetOrloTamberRatio(static_cast<uint32_t>(core_ratios_[0]));
  }
  return result;
}

bool IntelCPU::CommitHaswellE() {
  uint64_t value = 0;
  if (!ReadPackageMsr64(kMsrTurboRatioLimit2, &value) || !WritePackageMsr64(kMsrTurboRatioLimit2, value | kCommitBit))
    return false;
  // The IA domain's ratio goes to 80 and, after a pause, to the first core's
  // ratio.
  ThreadAffinityScope pin(FirstThread().GetAffinityMask());
  if (!pin.ok() || !MailboxFree(CurrentProcessor())) return false;
  uint32_t data = 0;
  if (!Ring0::ReadOcMailbox(Ring0::kOcReadDomainConfig, kDomainIa, &data)) return true;
  const bool raised =
      Ring0::WriteOcMailbox(Ring0::kOcWriteDomainConfig, kDomainIa, Ring0::WithOcRatio(data, kWorkerRatioLimit));
  Tamber_Platform::Time().Sleep(kHaswellEPauseMs);
  if (!raised) return false;
  const uint8_t first = core_ratios_.empty() ? 0 : static_cast<uint8_t>(core_ratios_[0]);
  return Ring0::WriteOcMailbox(Ring0::kOcWriteDomainConfig, kDomainIa, Ring0::WithOcRatio(data, first));
}

bool IntelCPU::CommitBroadwellE() {
  bool written = true;
  if (core_ratios_.size() >= 9) {
    uint64_t value = 0;
    for (size_t i = std::min<size_t>(core_ratios_.size(), 16); i-- > 8;)
      value = value << 8 | static_cast<uint64_t>(core_ratios_[i]);
    written = WritePackageMsr64(kMsrTurboRatioLimit1, value);
  }
  // Every worker has ended or run out of its wait here.
  const bool limits_raised = StartRatioLimitThreads();
  if (!written) return false;
  if (core_ratios_.empty()) return limits_raised;
  // The IA domain's ratio is raised to the first core's when it is lower.
  ThreadAffinityScope pin(FirstThread().GetAffinityMask());
  // A worker still running on this processor: the IA ratio cannot be
  // checked.
  if (!pin.ok() || !MailboxFree(CurrentProcessor())) return false;
  uint32_t data = 0;
  if (!Ring0::ReadOcMailbox(Ring0::kOcReadDomainConfig, kDomainIa, &data)) return false;
  if ((data & 0xFF) >= static_cast<uint32_t>(core_ratios_[0])) return limits_raised;
  const bool raised = Ring0::WriteOcMailbox(Ring0::kOcWriteDomainConfig, kDomainIa,
                                            Ring0::WithOcRatio(data, static_cast<uint8_t>(core_ratios_[0])));
  return raised && limits_raised;
}

// --- Ratio-limit workers ------------------------------------------------------

bool IntelCPU::RatioLimitThreadProc() {
  uint32_t data = 0;
  return Ring0::ReadOcMailbox(Ring0::kOcReadCoreRatioLimit, 0, &data) &&
         Ring0::WriteOcMailbox(Ring0::kOcWriteCoreRatioLimit, 0, Ring0::WithOcRatio(data, kWorkerRatioLimit));
}

bool IntelCPU::StartRatioLimitThreads() {
  bool all = true;
  std::vector<std::shared_ptr<RatioWorker>> started;
  for (size_t core = 0; core < LoopCores(); ++core) {
    const uint32_t processor = topology_.FirstProcessor(core);
    // One worker per processor at a time: a core whose processor is still
    // busy with an earlier worker is not raised this time.
    if (!MailboxFree(processor)) {
      all = false;
      continue;
    }
    auto worker = std::make_shared<RatioWorker>();
    worker->processor = processor;
    RatioWorker* raw = worker.get();
    worker->thread = Tamber_Platform::Affinity().StartPinnedThread(topology_.FirstProcessorMask(core), [raw] {
      const bool raised = RatioLimitThreadProc();
      std::lock_guard<std::mutex> guard(raw->lock);
      raw->raised = raised;
      raw->done = true;
      raw->ended.notify_all();
    });
    if (!worker->thread) {
      all = false;  // a thread that cannot be made is skipped
      continue;
    }
    ratio_workers_.push_back(worker);
    started.push_back(std::move(worker));
  }
  // The bounded wait for the workers started here; one that has not ended by
  // then stays in the list and keeps its processor's mailbox to itself.
  const auto deadline = WorkerDeadline();
  for (const std::shared_ptr<RatioWorker>& worker : started)
    if (!worker->EndedBy(deadline) || !worker->Raised()) all = false;
  return all;
}

bool IntelCPU::MailboxFree(uint32_t processor) {
  if (ratio_workers_.empty()) return true;
  const auto deadline = WorkerDeadline();
  bool free = true;
  for (auto it = ratio_workers_.begin(); it != ratio_workers_.end();) {
    RatioWorker& worker = **it;
    // Workers on other processors are only looked at, not waited for.
    const bool on_processor = processor == kEveryProcessor || worker.processor == processor;
    if (on_processor ? worker.EndedBy(deadline) : worker.Ended()) {
      worker.thread->Join();
      it = ratio_workers_.erase(it);
      continue;
    }
    // Still running: its processor's mailbox is left alone.
    if (on_processor) free = false;
    ++it;
  }
  return free;
}

void IntelCPU::SetRatioWorkerWaitForTesting(int milliseconds) { g_worker_wait_ms = milliseconds; }

size_t IntelCPU::PendingRatioWorkers() {
  MailboxFree(kEveryProcessor);
  return ratio_workers_.size();
}

// --- All-core ratio -----------------------------------------------------------

uint32_t IntelCPU::GetOrloTamberRatio(ValueSource source) {
  switch (source) {
    case ValueSource::Settings: {
      const RatioRange range = SavedRatioRange(*this);
      return static_cast<uint32_t>(SavedValue(RatioKey("OrloTamberRatio"), static_cast<int32_t>(all_core_ratio_ & 0xFF),
                                              range.minimum, range.maximum));
    }
    case ValueSource::Cached:
      return all_core_ratio_;
    case ValueSource::Hardware: {
      uint32_t value = 0;
      if (microarchitecture_ >= kSandyBridge && microarchitecture_ <= kIvyBridgeE)
        return Ring0::ReadPciConfig(kAllCoreRatioAddress, kAllCoreRatioRegister, 4, &value) ? (value & 0xFF) : 0;
      uint32_t base = 0;
      if (microarchitecture_ == kHaswell && Ring0::GetMchBar(&base) &&
          Ring0::ReadPhysicalMemory(uint64_t{base} + kMchBarAllCoreRatio, &value) == 4)
        return value & 0xFF;
      return 0;
    }
  }
  return 0;
}

bool IntelCPU::SetOrloTamberRatio(uint32_t ratio) {
  if (!FitsRatio(ratio)) return false;
  SaveValue(RatioKey("OrloTamberRatio"), ratio);
  if (microarchitecture_ >= kSandyBridge && microarchitecture_ <= kIvyBridgeE) {
    const bool written = Ring0::WritePciConfigByte(static_cast<uint8_t>(ratio));
    if (written) all_core_ratio_ = ratio & 0xFF;
    // Every thread's target ratio goes to the highest, whatever the result.
    WriteTargetRatios([](size_t) { return 0xFF; });
    return written;
  }
  if (microarchitecture_ == kHaswell) {
    uint32_t base = 0;
    if (!Ring0::GetMchBar(&base) ||
        !Ring0::WritePhysicalMemory(uint64_t{base} + kMchBarAllCoreRatio, static_cast<uint8_t>(ratio)))
      return false;
    all_core_ratio_ = ratio & 0xFF;
    return true;
  }
  return false;
}

// --- Ring ratio ---------------------------------------------------------------

uint32_t IntelCPU::GetRingRatio(ValueSource source) {
  switch (source) {
    case ValueSource::Settings: {
      const RatioRange range = SavedRatioRange(*this);
      return static_cast<uint32_t>(
          SavedValue(RatioKey("RingRatio"), static_cast<int32_t>(ring_ratio_ & 0xFF), range.minimum, range.maximum));
    }
    case ValueSource::Cached:
      return ring_ratio_;
    case ValueSource::Hardware: {
      uint32_t data = 0;
      {
        ThreadAffinityScope pin(FirstThread().GetAffinityMask());
        if (!pin.ok() || !MailboxFree(CurrentProcessor()) ||
            !Ring0::ReadOcMailbox(Ring0::kOcReadDomainConfig, kDomainRing, &data))
          return 0;
      }
      const uint32_t ratio = data & 0xFF;
      // Board model 7 reports the ring ratio in MSR 0x620 only; boards above
      // 13 take the mailbox's answer even when it is 0.
      if ((ratio != 0 && board_model_ != 7) || board_model_ > 13) return ratio;
      uint32_t eax = 0, edx = 0;
      return ReadPackageMsr(kMsrRingRatioLimit, &eax, &edx) ? (eax & 0xFF) : 0;
    }
  }
  return 0;
}

bool IntelCPU::SetRingRatio(uint32_t ratio) {
  if (ratio > static_cast<uint32_t>(kMaxRingRatio)) return false;
  SaveValue(RatioKey("RingRatio"), ratio);
  {
    ThreadAffinityScope pin(FirstThread().GetAffinityMask());
    uint32_t data = 0;
    if (!pin.ok() || !MailboxFree(CurrentProcessor()) ||
        !Ring0::ReadOcMailbox(Ring0::kOcReadDomainConfig, kDomainRing, &data) ||
        !Ring0::WriteOcMailbox(Ring0::kOcWriteDomainConfig, kDomainRing,
                               Ring0::WithOcRatio(data, static_cast<uint8_t>(ratio))))
      return false;
  }
  uint64_t limit = 0;
  if (!ReadPackageMsr64(kMsrRingRatioLimit, &limit) ||
      !WritePackageMsr64(kMsrRingRatioLimit, (limit & ~uint64_t{0x7F}) | ratio))
    return false;
  RefreshClockSensors();
  ring_ratio_ = ratio;
  return true;
}

// --- Turbo ------------------------------------------------------------------------

uint32_t IntelCPU::GetTurboMode(ValueSource source) {
  switch (source) {
    case ValueSource::Settings:
      return static_cast<uint32_t>(SavedValue(RatioKey("TurboMode"), static_cast<int32_t>(turbo_mode_ & 1), 0, 1));
    case ValueSource::Cached:
      return turbo_mode_;
    case ValueSource::Hardware: {
      uint64_t value = 0;
      return ReadPackageMsr64(kMsrMiscEnable, &value) && (value & kTurboDisableBit) == 0 ? 1 : 0;
    }
  }
  return 0;
}

bool IntelCPU::SetTurboMode(uint32_t on) {
  on = on != 0 ? 1 : 0;
  SaveValue(RatioKey("TurboMode"), on);
  uint64_t value = 0;
  if (!ReadPackageMsr64(kMsrMiscEnable, &value)) return false;
  value = on ? (value & ~kTurboDisableBit) : (value | kTurboDisableBit);
  if (!WritePackageMsr64(kMsrMiscEnable, value)) return false;
  turbo_mode_ = on;
  return true;
}

}  // namespace Tamber_Hardware_CPU
