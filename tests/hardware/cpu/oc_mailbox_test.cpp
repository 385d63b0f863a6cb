// The overclocking-mailbox primitives against the simulated mailbox, and the
// helpers for the command and domain configuration words.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "hardware/driver/oc_mailbox.h"
#include "hardware/driver/ring0.h"
#include "sim/cpu/presets.h"
#include "tests/support/simulated_machine.h"

namespace {

using Tamber_Sim::AccessKind;
using Tamber_Sim::OcMailbox;

// Fixture that runs each test against a simulated Coffee Lake preset with the driver open, and
// lists the mailbox register's accesses in the order they happened.
class OcMailboxTest : public Tamber::Testing::SimulatedMachineTest {
 protected:
  void SetUp() override {
    SimulatedMachineTest::SetUp();
    // InstallCpuPreset hands back the simulated mailbox that tests script (busy reads, forced
    // status, drift) and whose runs they count; without it nothing after could work.
    mailbox_ = Tamber_Sim::InstallCpuPreset(machine(), Tamber_Sim::CpuPreset::kCoffeeLake);
    ASSERT_NE(mailbox_, nullptr);
    ASSERT_TRUE(Ring0::Open());
    // Clearing after Open drops the set-up's own accesses, so indexes into MailboxAccesses start
    // at the test's first request.
    machine().log().Clear();
  }

  std::vector<Tamber_Sim::Access> MailboxAccesses() {
    std::vector<Tamber_Sim::Access> out;
    // Only MSR reads and writes aimed at the mailbox register are kept; other logged accesses
    // would shift the indexes the tests check.
    for (const auto& a : machine().log().Entries({AccessKind::kMsrRead, AccessKind::kMsrWrite}))
      if (a.target == Ring0::kOcMailboxMsr) out.push_back(a);
    return out;
  }

  OcMailbox* mailbox_ = nullptr;
};

TEST_F(OcMailboxTest, ReadRunsTheCommandTwiceAndCopiesTheReservedBits) {
  uint32_t data = 0;
  ASSERT_TRUE(Ring0::ReadOcMailbox(Ring0::kOcReadBaseClock, 0, &data));
  EXPECT_EQ(data, 0x0001866Fu);  // 99.951 MHz, as recorded on the i7-8700K
  EXPECT_EQ(mailbox_->Runs(Ring0::kOcReadBaseClock), 2u);

  const auto accesses = MailboxAccesses();
  ASSERT_EQ(accesses.size(), 4u) << machine().log().ToString();
  EXPECT_EQ(accesses[0].kind, AccessKind::kMsrWrite);
  // A request carries the command word in the upper 32 bits and zero data in the lower; the word
  // follows ComposeOcCommandWord's layout with domain 0 and command 0x05.
  EXPECT_EQ(accesses[0].value, uint64_t{0x80000005} << 32);
  EXPECT_EQ(accesses[1].kind, AccessKind::kMsrRead);
  // The second request carries the first reply's data and bits 30:24.
  EXPECT_EQ(accesses[2].kind, AccessKind::kMsrWrite);
  // The mask picks bits 62:56 of the 64-bit value, which are bits 30:24 of the upper half; the
  // lower half repeats the first reply's data 0x1866F.
  EXPECT_EQ(accesses[2].value, (accesses[1].value & 0x7F00000000000000ull) | uint64_t{0x80000005} << 32 | 0x1866F);
  // Were the first reply's bits 30:24 zero, the check above could not tell copying them from not
  // copying them.
  EXPECT_NE(accesses[1].value & 0x7F00000000000000ull, 0u);
  EXPECT_EQ(accesses[3].kind, AccessKind::kMsrRead);
}

TEST_F(OcMailboxTest, ReadsTheDomainOfItsParameter) {
  uint32_t ring = 0;
  ASSERT_TRUE(Ring0::ReadOcMailbox(Ring0::kOcReadDomainConfig, 2, &ring));
  EXPECT_EQ(ring, 0x2Cu);
  // Parameter 2 lands in bits 15:8 of the command word: command 0x10 for domain 2.
  EXPECT_EQ(MailboxAccesses()[0].value, uint64_t{0x80000210} << 32);
}

TEST_F(OcMailboxTest, BusyPolling) {
  uint32_t data = 0;
  // 15 busy reads, then the reply: the 16th read of each run sees it.
  mailbox_->SetBusyReads(15);
  EXPECT_TRUE(Ring0::ReadOcMailbox(Ring0::kOcReadBaseClock, 0, &data));
  // Each of the two runs is one write plus 16 reads (15 busy, one with the reply): 2 + 2 × 16 = 34
  // accesses.
  EXPECT_EQ(MailboxAccesses().size(), 2u + 2 * 16u);

  // Busy for 16 reads: the read gives up without a 17th.
  machine().log().Clear();
  mailbox_->SetBusyReads(16);
  data = 77;
  EXPECT_FALSE(Ring0::ReadOcMailbox(Ring0::kOcReadBaseClock, 0, &data));
  EXPECT_EQ(data, 77u);
  // One request and 16 busy reads, 17 in all; the first run gives up, so no second request is sent
  // and data keeps 77.
  EXPECT_EQ(MailboxAccesses().size(), 1u + 16u);
}

TEST_F(OcMailboxTest, FailuresLeaveTheOutputUntouched) {
  struct Case {
    const char* what;
    // Scripts one failure into the mailbox or into the machine's fault injector before the read.
    void (*arrange)(OcMailbox&, Tamber_Sim::Machine&);
  };
  const Case cases[] = {
      {"runs that disagree", [](OcMailbox& m, Tamber_Sim::Machine&) { m.DriftData(Ring0::kOcReadBaseClock, true); }},
      {"a refused first run",
       [](OcMailbox& m, Tamber_Sim::Machine&) { m.ForceStatus(Ring0::kOcReadBaseClock, OcMailbox::kStatusLocked, 1); }},
      {"a failing register read", [](OcMailbox&, Tamber_Sim::Machine& m) { m.faults().FailMsrRead(0x150, 0, 1); }},
      {"a failing request", [](OcMailbox&, Tamber_Sim::Machine& m) { m.faults().FailMsrWrite(0x150, 0, 1); }},
  };
  for (const Case& c : cases) {
    // Mailbox scripting and injected faults persist across iterations, so each case starts from a
    // reset state and only its own arrange can make the read fail.
    mailbox_->DriftData(Ring0::kOcReadBaseClock, false);
    mailbox_->ForceStatus(Ring0::kOcReadBaseClock, 0, 0);
    machine().faults().Clear();
    c.arrange(*mailbox_, machine());
    uint32_t data = 1234;
    EXPECT_FALSE(Ring0::ReadOcMailbox(Ring0::kOcReadBaseClock, 0, &data)) << c.what;
    EXPECT_EQ(data, 1234u) << c.what;
  }
}

TEST_F(OcMailboxTest, ReadFailsWhenOnlyTheSecondRunIsRefused) {
  // The simulated mailbox counts runs: let the first succeed and refuse the
  // second by forcing the status after one run has gone through.
  mailbox_->SetBusyReads(0);
  // Wraps a mailbox so that the second write, the second run's request, first forces a locked
  // status onto that request's command.
  struct SecondRunRefuser : Tamber_Sim::IMsrRegister {
    OcMailbox* inner;
    int writes = 0;
    bool Read(const Tamber_Sim::LogicalProcessor& lp, uint64_t& v) override { return inner->Read(lp, v); }
    bool Write(const Tamber_Sim::LogicalProcessor& lp, uint64_t v) override {
      // Bits 39:32 of the written value are the low byte of the command word, the command itself;
      // forcing before forwarding makes the second run see the locked status.
      if (++writes == 2) inner->ForceStatus(static_cast<uint8_t>(v >> 32), OcMailbox::kStatusLocked, 1);
      return inner->Write(lp, v);
    }
  };
  auto wrapper = std::make_unique<SecondRunRefuser>();
  auto owned = std::make_unique<OcMailbox>();
  owned->SetBaseClockKhz(100000);
  wrapper->inner = owned.get();
  // The wrapper takes the place of the preset's mailbox at 0x150, so the read's accesses reach it;
  // the machine owns the wrapper while `owned` stays with the test.
  machine().processors().AttachMsrRegister(0x150, std::move(wrapper));
  uint32_t data = 5;
  EXPECT_FALSE(Ring0::ReadOcMailbox(Ring0::kOcReadBaseClock, 0, &data));
  EXPECT_EQ(data, 5u);
  // Both runs were issued, so the failure comes from the refused second run and not from an early
  // stop.
  EXPECT_EQ(owned->Runs(Ring0::kOcReadBaseClock), 2u);
}

TEST_F(OcMailboxTest, WriteIsOneRequestAndFailsWhenTheProcessorRefusesIt) {
  ASSERT_TRUE(Ring0::WriteOcMailbox(Ring0::kOcWriteDomainConfig, 2, 0x2E));
  EXPECT_EQ(mailbox_->DomainConfig(0, 0, 2), 0x2Eu);
  auto accesses = MailboxAccesses();
  ASSERT_GE(accesses.size(), 2u);
  // Command 0x11 for domain 2 in the upper half, the value 0x2E in the lower half.
  EXPECT_EQ(accesses[0].value, uint64_t{0x80000211} << 32 | 0x2E);
  // Unlike a read, a write sends its request once.
  EXPECT_EQ(std::count_if(accesses.begin(), accesses.end(),
                          [](const Tamber_Sim::Access& a) { return a.kind == AccessKind::kMsrWrite; }),
            1);

  mailbox_->SetLocked(true);
  EXPECT_FALSE(Ring0::WriteOcMailbox(Ring0::kOcWriteDomainConfig, 2, 0x30));
  // The refused write left domain 2 as the first write set it.
  EXPECT_EQ(mailbox_->DomainConfig(0, 0, 2), 0x2Eu);

  // A reply that never completes is no success either.
  mailbox_->SetLocked(false);
  mailbox_->SetBusyReads(16);
  // 16 busy reads exhaust the poll limit seen in BusyPolling, so the write reports failure.
  EXPECT_FALSE(Ring0::WriteOcMailbox(Ring0::kOcWriteDomainConfig, 2, 0x31));
}

TEST_F(OcMailboxTest, NothingIsIssuedWithoutTheDriver) {
  Ring0::Close(false);
  machine().log().Clear();
  uint32_t data = 9;
  EXPECT_FALSE(Ring0::ReadOcMailbox(Ring0::kOcReadBaseClock, 0, &data));
  EXPECT_FALSE(Ring0::WriteOcMailbox(Ring0::kOcWriteDomainConfig, 0, 1));
  EXPECT_EQ(data, 9u);
  // With the driver closed neither call touches the machine at all.
  EXPECT_EQ(machine().log().Count(), 0u);
}

TEST_F(OcMailboxTest, TransactionsStayOnTheProcessorTheyStartOn) {
  // Pinned to processors 2 and 3 (one core), the thread runs on 2: all four
  // accesses go to processor 2's mailbox, and the mask comes back.
  auto& affinity = Tamber_Platform::Affinity();
  // Mask 0xC holds bits 2 and 3; the previous mask comes back, empty on failure.
  const auto previous = affinity.SetThreadAffinity(0xC);
  ASSERT_TRUE(previous);
  uint32_t data = 0;
  ASSERT_TRUE(Ring0::ReadOcMailbox(Ring0::kOcReadCoreRatioLimit, 0, &data));
  // Every request and reply of both runs carries processor 2.
  for (const auto& a : MailboxAccesses()) EXPECT_EQ(a.cpu, 2u);
  EXPECT_EQ(affinity.GetThreadAffinity(), 0xCu);
  affinity.SetThreadAffinity(*previous);
}

TEST_F(OcMailboxTest, TransactionsOnOneMailboxDoNotInterleave) {
  // A worker pinned to processor 0 starts its transaction while this thread,
  // also on processor 0, is between its request and its reply. Had the
  // worker's accesses gone in between, this thread would read the worker's
  // reply (and its two runs would disagree).
  auto& affinity = Tamber_Platform::Affinity();
  const auto previous = affinity.SetThreadAffinity(0x1);
  ASSERT_TRUE(previous);

  // Forwards every access to the wrapped mailbox and, right after the first request has gone in,
  // runs on_first_request once while this thread still waits for its reply.
  struct Interposer : Tamber_Sim::IMsrRegister {
    std::unique_ptr<Tamber_Sim::IMsrRegister> inner;
    std::function<void()> on_first_request;
    bool Read(const Tamber_Sim::LogicalProcessor& lp, uint64_t& v) override { return inner->Read(lp, v); }
    bool Write(const Tamber_Sim::LogicalProcessor& lp, uint64_t v) override {
      const bool ok = inner->Write(lp, v);
      // std::exchange empties the hook before calling it, so the worker's own write through this
      // same Write does not run it again.
      if (on_first_request) std::exchange(on_first_request, nullptr)();
      return ok;
    }
  };
  auto mailbox = std::make_unique<OcMailbox>();
  mailbox->SetBaseClockKhz(100000);
  // Domain 2 answers 0x2C for the worker; 100000 kHz is this thread's expected reply.
  mailbox->SetDomainConfig(2, 0x2C);
  auto interposer = std::make_unique<Interposer>();
  // Kept as a raw pointer because the interposer itself moves to the machine on attach.
  Interposer* hook = interposer.get();
  interposer->inner = std::move(mailbox);

  std::atomic<bool> worker_ok{false};
  std::atomic<bool> worker_started{false};
  std::unique_ptr<Tamber_Platform::IThread> worker;
  // Captures by reference: worker is set here, inside this thread's transaction, and checked after
  // the read returns.
  hook->on_first_request = [&] {
    worker = affinity.StartPinnedThread(0x1, [&] {
      worker_started = true;
      uint32_t ring = 0;
      worker_ok = Ring0::ReadOcMailbox(Ring0::kOcReadDomainConfig, 2, &ring) && ring == 0x2C;
    });
    // Give the worker every chance to cut in.
    while (!worker_started) std::this_thread::yield();
    // The sleep holds this thread's transaction open long enough for an interleaving worker to get
    // its accesses in.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  machine().processors().AttachMsrRegister(0x150, std::move(interposer));

  uint32_t khz = 0;
  EXPECT_TRUE(Ring0::ReadOcMailbox(Ring0::kOcReadBaseClock, 0, &khz));
  EXPECT_EQ(khz, 100000u);
  // A null worker would mean the hook never ran and the test proved nothing.
  ASSERT_NE(worker, nullptr);
  worker->Join();
  EXPECT_TRUE(worker_ok.load());
  affinity.SetThreadAffinity(*previous);
}

TEST(OcMailboxWordsTest, CommandWords) {
  // Bit 31 is set, the domain goes in bits 15:8 and the command in bits 7:0: 0x11 with domain 2
  // gives 0x80000211.
  EXPECT_EQ(Ring0::ComposeOcCommandWord(0x11, 0), 0x80000011u);
  EXPECT_EQ(Ring0::ComposeOcCommandWord(0x11, 2), 0x80000211u);
  EXPECT_EQ(Ring0::ComposeOcCommandWord(0x17, 0), 0x80000017u);
  EXPECT_EQ(Ring0::ComposeOcCommandWord(0x1D, 0), 0x8000001Du);
}

TEST(OcMailboxWordsTest, VoltageCodes) {
  // Codes run 1024 per volt: 800 mV × 1.024 = 819.2 gives 819, and -100 mV gives -102.
  EXPECT_EQ(Ring0::MillivoltsToOcCode(1000), 1024);
  EXPECT_EQ(Ring0::MillivoltsToOcCode(800), 819);
  EXPECT_EQ(Ring0::MillivoltsToOcCode(-100), -102);
  EXPECT_EQ(Ring0::MillivoltsToOcCode(-1000), -1024);

  // Target 1000 mV in bits 19:8; offset -1000 mV as 0x400 in bits 31:21.
  const auto target = Ring0::WithOcTargetMillivolts(0x2F, 1000);
  ASSERT_TRUE(target);
  EXPECT_EQ(*target, 0x0004002Fu);
  // -1000 mV is code -1024, which as 11-bit two's complement is 2048 - 1024 = 0x400.
  const auto offset = Ring0::WithOcOffsetMillivolts(*target, -1000);
  ASSERT_TRUE(offset);
  EXPECT_EQ(*offset >> 21, 0x400u);
  const Ring0::OcDomainConfig decoded = Ring0::DecodeOcDomainConfig(*offset);
  // Decoding sign-extends the offset field back to -1024.
  EXPECT_EQ(decoded.offset_code, -1024);
  EXPECT_EQ(decoded.target_code, 1024);
  EXPECT_EQ(decoded.max_ratio, 0x2F);
  EXPECT_FALSE(decoded.override_mode);
  EXPECT_EQ(Ring0::DecodeOcDomainConfig(Ring0::WithOcOverride(*offset, true)).override_mode, true);
  EXPECT_EQ(Ring0::WithOcRatio(*offset, 50) & 0xFF, 50u);

  // Encoding what was decoded gives the word back.
  EXPECT_EQ(Ring0::EncodeOcDomainConfig(Ring0::DecodeOcDomainConfig(0xFFF12345u)), 0xFFF12345u);
}

TEST(OcMailboxWordsTest, VoltagesOutsideTheirFieldsAreRefused) {
  // 3999 mV × 1.024 is just under 4095, the largest 12-bit code.
  EXPECT_TRUE(Ring0::WithOcTargetMillivolts(0, 3999));
  EXPECT_FALSE(Ring0::WithOcTargetMillivolts(0, 4000));  // 4096 does not fit 12 bits
  EXPECT_FALSE(Ring0::WithOcTargetMillivolts(0, -1));
  // Signed 11 bits span -1024 to 1023: 999 mV gives about 1023, -1001 mV about -1025.
  EXPECT_TRUE(Ring0::WithOcOffsetMillivolts(0, 999));
  EXPECT_FALSE(Ring0::WithOcOffsetMillivolts(0, 1000));  // 1024 does not fit 11 signed bits
  EXPECT_TRUE(Ring0::WithOcOffsetMillivolts(0, -1000));
  EXPECT_FALSE(Ring0::WithOcOffsetMillivolts(0, -1001));
  Ring0::OcDomainConfig config;
  config.target_code = 0x1000;
  // Encoding refuses a code too wide for its field: 0x1000 needs 13 bits.
  EXPECT_FALSE(Ring0::EncodeOcDomainConfig(config));
  config.target_code = 0;
  config.offset_code = 1024;
  EXPECT_FALSE(Ring0::EncodeOcDomainConfig(config));
}

}  // namespace
