/*
 * Checks Event's subscriber list. Subscribe returns a Token, Raise calls the handlers newest
 * first, Unsubscribe removes only the subscription its token names, and Count and Empty report the
 * size. Most cases change the list from inside a handler while Raise is walking it. They show that
 * a removal takes effect at once, even for handlers not yet reached and inside a nested raise,
 * while an addition waits for the next Raise.
 */
#include "hardware/model/event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Tamber_Hardware {
namespace {

using Log = std::vector<std::string>;

TEST(EventTest, CallsTheNewestSubscriberFirst) {
  Event<int> event;
  Log log;
  event.Subscribe([&](int v) { log.push_back("A" + std::to_string(v)); });
  event.Subscribe([&](int v) { log.push_back("B" + std::to_string(v)); });
  event.Subscribe([&](int v) { log.push_back("C" + std::to_string(v)); });
  // A, B and C were subscribed in that order, so the log C7, B7, A7 shows the last subscriber runs
  // first and every handler gets the same argument.
  event.Raise(7);
  EXPECT_EQ(log, (Log{"C7", "B7", "A7"}));
}

TEST(EventTest, UnsubscribeRemovesOnlyThatSubscription) {
  Event<> event;
  Log log;
  const auto handler = [&] { log.push_back("same"); };
  // Subscribing the same handler twice gives two separate subscriptions with distinct tokens; only
  // the one behind first is removed below.
  const auto first = event.Subscribe(handler);
  event.Subscribe(handler);
  event.Subscribe([&] { log.push_back("other"); });

  EXPECT_TRUE(event.Unsubscribe(first));
  EXPECT_FALSE(event.Unsubscribe(first));
  // A default-constructed token matches no subscription, so Unsubscribe answers false and removes
  // nothing.
  EXPECT_FALSE(event.Unsubscribe({}));
  EXPECT_EQ(event.Count(), 2u);
  event.Raise();
  // Newest first: other, then the one remaining copy of same.
  EXPECT_EQ(log, (Log{"other", "same"}));
}

TEST(EventTest, RefusesAnEmptyHandler) {
  Event<int> event;
  EXPECT_THROW(event.Subscribe(nullptr), std::invalid_argument);
  EXPECT_TRUE(event.Empty());
}

TEST(EventTest, AHandlerMayUnsubscribeItselfDuringARaise) {
  Event<> event;
  Log log;
  // self is assigned only after Subscribe returns, so it is declared first and captured by
  // reference; by the first Raise it holds the right token.
  Event<>::Token self;
  event.Subscribe([&] { log.push_back("older"); });
  self = event.Subscribe([&] {
    log.push_back("once");
    event.Unsubscribe(self);
  });
  event.Raise();
  event.Raise();
  // First raise: once, being newest, then older. The second raise finds only older left.
  EXPECT_EQ(log, (Log{"once", "older", "older"}));
  EXPECT_EQ(event.Count(), 1u);
}

TEST(EventTest, AHandlerRemovedDuringARaiseIsNotCalledAfterwards) {
  Event<> event;
  Log log;
  const auto victim = event.Subscribe([&] { log.push_back("victim"); });
  event.Subscribe([&] {
    log.push_back("remover");
    event.Unsubscribe(victim);
  });
  event.Raise();
  // The remover is newest and runs first, so it unsubscribes the victim before the walk reaches
  // it, and the victim is skipped in that same raise.
  EXPECT_EQ(log, (Log{"remover"}));
}

TEST(EventTest, AHandlerAddedDuringARaiseRunsFromTheNextRaise) {
  Event<> event;
  Log log;
  bool added = false;
  event.Subscribe([&] {
    log.push_back("adder");
    if (added) return;
    added = true;
    // Enough subscriptions to make the list grow while the raise walks it.
    for (int i = 0; i < 64; ++i) event.Subscribe([] {});
    // Subscribed after the 64 empty handlers, so it is the newest and runs first from the next
    // raise on.
    event.Subscribe([&] { log.push_back("late"); });
  });
  event.Raise();
  // Nothing added during the raise was called in it.
  EXPECT_EQ(log, (Log{"adder"}));
  event.Raise();
  EXPECT_EQ(log, (Log{"adder", "late", "adder"}));
}

TEST(EventTest, NestedRaisesSeeRemovalsOfTheOuterOne) {
  Event<int> event;
  Log log;
  Event<int>::Token inner_victim;
  event.Subscribe([&](int depth) { log.push_back("old" + std::to_string(depth)); });
  inner_victim = event.Subscribe([&](int depth) { log.push_back("victim" + std::to_string(depth)); });
  event.Subscribe([&](int depth) {
    log.push_back("new" + std::to_string(depth));
    if (depth == 0) {
      event.Unsubscribe(inner_victim);
      event.Raise(1);
    }
  });
  event.Raise(0);
  // Raise(0) calls new0 first. new0 removes the victim and raises 1, which logs new1 and old1.
  // Back in the outer walk the victim is skipped, and old0 comes last.
  EXPECT_EQ(log, (Log{"new0", "new1", "old1", "old0"}));
  // Only the victim was removed, leaving old and new.
  EXPECT_EQ(event.Count(), 2u);
}

}  // namespace
}  // namespace Tamber_Hardware
