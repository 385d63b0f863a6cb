// Posted messages and timers.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <thread>

#include "tests/ui/ui_test.h"

namespace Tamber_UI {
namespace {

using TestSupport::kProbeTemplate;
using TestSupport::ProbeDialog;
using TestSupport::UiTest;

// Each test gets a fresh ProbeDialog built on the probe template. SetUp registers that template
// first, so the id passed to the constructor names a registered template.
class MessagesTest : public UiTest {
 protected:
  void SetUp() override {
    TestSupport::RegisterProbeTemplate();
    dialog_ = std::make_unique<ProbeDialog>(kProbeTemplate);
  }
  // ASSERT_TRUE inside a void helper returns only from Create itself. The calling test keeps
  // running after a failed create.
  void Create() { ASSERT_TRUE(Testing::CreateModeless(*dialog_)); }
  // Log entries are kept in call order, so each test compares the whole sequence of deliveries in
  // one expectation.
  void Log(std::string line) { log_.push_back(std::move(line)); }

  std::unique_ptr<ProbeDialog> dialog_;
  std::vector<std::string> log_;
};

// Posting only queues a message. Delivery waits for the event loop, follows posting order, and
// puts anything posted during a delivery behind what is already queued.
TEST_F(MessagesTest, PostedMessagesArriveInOrderAfterTheHandlerThatPostedThem) {
  dialog_->OnMessage(WM_APP + 1, [&](WPARAM w, LPARAM l) { Log("app1 " + std::to_string(w) + " " + std::to_string(l)); });
  dialog_->OnMessage(WM_APP + 2, [&](WPARAM w, LPARAM) {
    Log("app2 " + std::to_string(w));
    dialog_->PostMessage(WM_APP + 1, 99);  // posted while delivering: comes last
  });
  dialog_->OnCommand(10, [&] {
    EXPECT_TRUE(dialog_->PostMessage(WM_APP + 1, 1, -5));
    EXPECT_TRUE(dialog_->PostMessage(WM_APP + 2, 2));
    EXPECT_TRUE(dialog_->PostMessage(WM_APP + 1, 3));
    Log("handler done");
  });
  Create();
  Testing::Click(dialog_->GetDlgItem(10));
  // Click runs the command handler synchronously. At this point its three posts sit in the queue
  // and only its own log line exists.
  EXPECT_EQ(log_, std::vector<std::string>{"handler done"}) << "nothing arrives before the event loop runs";
  Testing::ProcessPostedMessages();
  // An lparam that is not given arrives as 0, which gives "app1 3 0". The 99 was posted while app2
  // was being delivered, when app1 3 was already waiting, so it comes last.
  const std::vector<std::string> expected = {"handler done", "app1 1 -5", "app2 2", "app1 3 0", "app1 99 0"};
  EXPECT_EQ(log_, expected);
}

// Each standard message goes to its typed handler, with wparam as the argument. The WM_APP + 7
// message has no handler and leaves no trace in the log.
TEST_F(MessagesTest, WindowsMessagesGoToTheirHandlers) {
  dialog_->OnCommand(32769, [&] { Log("command 32769"); });
  dialog_->OnActivate([&](int state) { Log("activate " + std::to_string(state)); });
  dialog_->OnTimer([&](unsigned id) { Log("timer " + std::to_string(id)); });
  dialog_->OnSysCommand([&](unsigned command) { Log("sys " + std::to_string(command)); });
  Create();
  dialog_->PostMessage(WM_COMMAND, 32769);
  dialog_->PostMessage(WM_ACTIVATE, WA_ACTIVE);
  dialog_->PostMessage(WM_ACTIVATE, WA_INACTIVE);
  dialog_->PostMessage(WM_TIMER, 3);
  dialog_->PostMessage(WM_SYSCOMMAND, 16);
  dialog_->PostMessage(WM_APP + 7);  // nobody handles it
  Testing::ProcessPostedMessages();
  // WA_ACTIVE arrives as state 1 and WA_INACTIVE as 0.
  const std::vector<std::string> expected = {"command 32769", "activate 1", "activate 0", "timer 3", "sys 16"};
  EXPECT_EQ(log_, expected);
}

TEST_F(MessagesTest, AMessageToAWindowThatIsGoneGoesNowhere) {
  dialog_->OnMessage(WM_APP, [&](WPARAM, LPARAM) { Log("arrived"); });
  Create();
  const WindowHandle handle = dialog_->GetSafeHandle();
  EXPECT_TRUE(handle.IsWindow());
  EXPECT_TRUE(dialog_->PostMessage(WM_APP));
  dialog_->DestroyWindow();  // before the loop delivers it
  // After DestroyWindow, posting fails through the dialog and through a handle copied earlier. The
  // message queued before the destroy is dropped, so the log stays empty.
  EXPECT_FALSE(dialog_->PostMessage(WM_APP));
  EXPECT_FALSE(handle.PostMessage(WM_APP));
  EXPECT_FALSE(handle.IsWindow());
  Testing::ProcessPostedMessages();
  EXPECT_TRUE(log_.empty());
  // A default-constructed handle names no window, so posting to it returns false.
  EXPECT_FALSE(WindowHandle().PostMessage(WM_APP));

  dialog_.reset();  // the handle outlives the dialog
  EXPECT_FALSE(handle.PostMessage(WM_APP));
}

// The handle is captured by value, so the thread owns its own copy. Joining before processing
// ensures that all 200 posts are queued before any delivery.
TEST_F(MessagesTest, AHandlePostsFromAnotherThreadInOrder) {
  std::vector<WPARAM> received;
  dialog_->OnMessage(WM_APP + 2, [&](WPARAM w, LPARAM) { received.push_back(w); });
  Create();
  const WindowHandle handle = dialog_->GetSafeHandle();
  std::thread poster([handle] {
    for (WPARAM i = 0; i < 200; ++i) handle.PostMessage(WM_APP + 2, i);
  });
  poster.join();
  Testing::ProcessPostedMessages();
  ASSERT_EQ(received.size(), 200u);
  for (WPARAM i = 0; i < 200; ++i) EXPECT_EQ(received[i], i);
}

TEST_F(MessagesTest, TheSpyRecordsMessagesAsTheyArePosted) {
  Create();
  std::vector<bool> delivered_when_posted;
  bool delivered = false;
  dialog_->OnMessage(WM_APP, [&](WPARAM, LPARAM) { delivered = true; });
  // The spy callback runs at post time, so it sees delivered still false. That proves recording
  // happens before delivery.
  Testing::MessageSpy spy([&](const Testing::PostedMessage&) { delivered_when_posted.push_back(delivered); });
  dialog_->PostMessage(WM_APP, 4, 5);
  ASSERT_EQ(spy.posted().size(), 1u);
  EXPECT_EQ(spy.posted()[0].target, dialog_.get());
  EXPECT_EQ(spy.posted()[0].message, WM_APP);
  EXPECT_EQ(spy.posted()[0].wparam, 4u);
  EXPECT_EQ(spy.posted()[0].lparam, 5);
  Testing::ProcessPostedMessages();
  EXPECT_EQ(delivered_when_posted, std::vector<bool>{false});
  EXPECT_TRUE(delivered);
}

// VirtualTimers moves time only inside Advance. Timer 2 (300 ms) ticks at 300, 600 and 900, and
// timer 1 ticks at 1000. Timer 2's next tick would be at 1200, past the end.
TEST_F(MessagesTest, TimersTickOnVirtualTimeInDueOrder) {
  Testing::VirtualTimers time;
  dialog_->OnTimer([&](unsigned id) { Log(std::to_string(id) + "@" + std::to_string(time.Now())); });
  dialog_->OnMessage(WM_APP, [&](WPARAM, LPARAM) { Log("posted@" + std::to_string(time.Now())); });
  Create();
  EXPECT_EQ(dialog_->SetTimer(1, 1000), 1u);
  EXPECT_EQ(dialog_->SetTimer(2, 300), 2u);
  // An id of 0 returns 0 and registers nothing, so only ids 1 and 2 appear among the running
  // timers.
  EXPECT_EQ(dialog_->SetTimer(0, 300), 0u) << "id 0 is no timer";
  EXPECT_EQ(Testing::RunningTimers(*dialog_), (std::map<unsigned, unsigned>{{1, 1000}, {2, 300}}));
  time.Advance(999);
  // Splitting the advance into 999 and 1 shows that a tick due exactly at the new time (1000)
  // still fires.
  time.Advance(1);
  std::vector<std::string> expected = {"2@300", "2@600", "2@900", "1@1000"};
  EXPECT_EQ(log_, expected);

  log_.clear();
  EXPECT_TRUE(dialog_->KillTimer(2));
  EXPECT_FALSE(dialog_->KillTimer(2));
  time.Advance(500);
  // Time is now 1500, and timer 1's next tick was due at 2000. Setting it again moves the tick to
  // 2500. Advancing 1499 reaches 2999, so there is one tick at 2500.
  dialog_->SetTimer(1, 1000);  // set again: counts from now
  time.Advance(1499);
  expected = {"1@2500"};
  EXPECT_EQ(log_, expected);

  // Due together: in the order they were set; a message posted by a tick
  // arrives before the next tick.
  log_.clear();
  dialog_->KillTimer(1);
  dialog_->OnTimer([&](unsigned id) {
    Log(std::to_string(id) + "@" + std::to_string(time.Now()));
    if (id == 5) dialog_->PostMessage(WM_APP);
  });
  dialog_->SetTimer(5, 100);
  dialog_->SetTimer(4, 100);
  time.Advance(100);
  // 2999 + 100 = 3099. Both timers are due then: 5 fires first because it was set first, and its
  // posted message is delivered before 4 ticks.
  expected = {"5@3099", "posted@3099", "4@3099"};
  EXPECT_EQ(log_, expected);
}

TEST_F(MessagesTest, TimersEndWithTheirWindowAndCanBeFiredByHand) {
  Testing::VirtualTimers time;
  int ticks = 0;
  dialog_->OnTimer([&](unsigned) { ++ticks; });
  Create();
  dialog_->SetTimer(3, 0);
  // A period of 0 is raised to 10 ms.
  EXPECT_EQ(Testing::RunningTimers(*dialog_).at(3), 10u) << "the shortest period is 10 ms";
  // FireTimer runs the handler for a running id and returns false for an id that was never set.
  EXPECT_TRUE(Testing::FireTimer(*dialog_, 3));
  EXPECT_FALSE(Testing::FireTimer(*dialog_, 4));
  EXPECT_EQ(ticks, 1);
  dialog_->DestroyWindow();
  // Destroying the window removes its timers, so advancing 1000 ms later adds no tick.
  EXPECT_TRUE(Testing::RunningTimers(*dialog_).empty());
  time.Advance(1000);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(dialog_->SetTimer(3, 100), 0u) << "no window, no timer";
  EXPECT_FALSE(dialog_->KillTimer(3));
}

// With no VirtualTimers in scope, the timer runs on the Qt event loop. The handler kills its own
// timer, so exactly one tick is expected.
TEST_F(MessagesTest, ARealTimerTicksThroughTheEventLoop) {
  std::vector<unsigned> ticks;
  dialog_->OnTimer([&](unsigned id) {
    ticks.push_back(id);
    dialog_->KillTimer(id);
  });
  Create();
  ASSERT_EQ(dialog_->SetTimer(7, 10), 7u);
  // The wait gives up after 5000 ms. Each processEvents call blocks for at most 50 ms waiting for
  // events.
  QDeadlineTimer deadline(5000);
  while (ticks.empty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(ticks, std::vector<unsigned>{7});
  // KillTimer called from inside the tick handler removes the timer.
  EXPECT_TRUE(Testing::RunningTimers(*dialog_).empty());
}

}  // namespace
}  // namespace Tamber_UI
