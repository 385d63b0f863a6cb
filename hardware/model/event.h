#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Tamber_Hardware {

// A list of handlers called newest first.
//
// Subscribe hands back a token that names that one subscription;
// Unsubscribe(token) removes it (std::function cannot be compared, so the
// token is what identifies a handler). Raise calls every handler that is
// subscribed when it starts, newest first, with the same arguments.
//
// Raising is safe against handlers that change the list: a handler removed
// during a raise is not called after its removal, and a handler added during
// a raise is first called by the next raise. Raises may nest.
template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  class Token {
   public:
    Token() = default;
    explicit operator bool() const { return id_ != 0; }
    friend bool operator==(const Token&, const Token&) = default;

   private:
    friend class Event;
    explicit Token(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
  };

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Adds `handler` in front of every handler already subscribed. An empty
  // handler is refused with std::invalid_argument.
  Token Subscribe(Handler handler) {
    if (!handler) throw std::invalid_argument("event handler is empty");
    const Token token(++last_id_);
    entries_.push_back({token.id_, std::make_shared<Handler>(std::move(handler))});
    return token;
  }

  // Removes the subscription the token names; false when it is not (or no
  // longer) subscribed.
  bool Unsubscribe(Token token) {
    if (!token) return false;
    for (Entry& entry : entries_) {
      if (entry.id != token.id_ || !entry.handler) continue;
      entry.handler.reset();
      ++removed_;
      Compact();
      return true;
    }
    return false;
  }

  // Calls each handler, newest first.
  void Raise(const Args&... args) {
    RaiseScope scope(*this);
    // Entries are kept in subscription order and only appended to while a
    // raise runs, so walking down from the count at the start visits exactly
    // the handlers subscribed before the raise began.
    for (std::size_t i = entries_.size(); i-- > 0;) {
      // Hold the handler itself: the vector may grow (and move its entries)
      // while the handler runs.
      const std::shared_ptr<Handler> handler = entries_[i].handler;
      if (handler) (*handler)(args...);
    }
  }

  std::size_t Count() const { return entries_.size() - removed_; }
  bool Empty() const { return Count() == 0; }

 private:
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<Handler> handler;  // null once unsubscribed
  };

  class RaiseScope {
   public:
    explicit RaiseScope(Event& event) : event_(event) { ++event_.raising_; }
    ~RaiseScope() {
      --event_.raising_;
      event_.Compact();
    }
    RaiseScope(const RaiseScope&) = delete;
    RaiseScope& operator=(const RaiseScope&) = delete;

   private:
    Event& event_;
  };

  // Drops removed entries, but never while a raise walks the list.
  void Compact() {
    if (raising_ != 0 || removed_ == 0) return;
    std::erase_if(entries_, [](const Entry& entry) { return !entry.handler; });
    removed_ = 0;
  }

  std::vector<Entry> entries_;  // oldest first
  std::size_t removed_ = 0;     // entries unsubscribed but not yet dropped
  int raising_ = 0;             // depth of nested raises
  std::uint64_t last_id_ = 0;
};

}  // namespace Tamber_Hardware
