// Key events from the kernel's input devices. Each keyboard's event device
// is read without grabbing it, so every key still reaches its program.

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "app/hotkeys/key_codes.h"
#include "app/hotkeys/polling_source.h"

namespace Tamber_GUI::Hotkeys {
namespace {

// One bit per key code from 0 to KEY_MAX, rounded up to whole bytes.
constexpr size_t kKeyBitsBytes = (KEY_MAX + 7) / 8;

bool HasKey(const std::array<uint8_t, kKeyBitsBytes>& bits, int key) {
  // Bit key % 8 of byte key / 8; e.g. KEY_A, code 30, is bit 6 of byte 3.
  return (bits[static_cast<size_t>(key) / 8] >> (key % 8)) & 1;
}

// A keyboard has letters, digits and Alt; mice and power buttons do not.
bool IsKeyboard(int fd) {
  std::array<uint8_t, kKeyBitsBytes> bits{};
  // A device whose key bits cannot be read counts as no keyboard.
  if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof bits), bits.data()) < 0) return false;
  return HasKey(bits, KEY_A) && HasKey(bits, KEY_1) && HasKey(bits, KEY_LEFTALT);
}

class EvdevKeySource : public PollingKeySource {
 public:
  // Stop runs before Close so delivery has ended before the descriptors are closed.
  ~EvdevKeySource() override { Stop(); Close(); }

 protected:
  std::vector<int> Open() override {
    std::error_code error;
    // A missing or unreadable /dev/input sets the error and yields no entries, so Open answers no
    // descriptors.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/input", error)) {
      // Keeps only names starting with "event"; rfind at position 0 tests the prefix.
      if (entry.path().filename().string().rfind("event", 0) != 0) continue;
      // Non-blocking, so Read can drain the device until read has nothing left.
      const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      if (IsKeyboard(fd))
        fds_.push_back(fd);
      else
        ::close(fd);
    }
    return fds_;
  }

  void Read(int fd, const KeySink& sink) override {
    std::array<input_event, 64> events;
    for (;;) {
      const ssize_t got = ::read(fd, events.data(), sizeof events);
      // Ends when the non-blocking read fails, as when no events are waiting, or reads nothing.
      if (got <= 0) return;
      // Only whole input_event records are handled: the count is bytes read over the record size.
      for (size_t i = 0; i < static_cast<size_t>(got) / sizeof(input_event); ++i) {
        const input_event& e = events[i];
        if (e.type != EV_KEY) continue;
        KeyEvent key;
        key.virtual_key = VirtualKeyFromInputCode(e.code);
        // 1 press, 2 auto-repeat (a key-down too), 0 release.
        key.key_down = e.value != 0;
        // The kernel time in milliseconds, cut to 32 bits; e.g. 5 s and 250000 us give 5250;
        // larger times wrap, which the decoder's window tolerates.
        key.time_ms = static_cast<uint32_t>(static_cast<uint64_t>(e.input_event_sec) * 1000u +
                                            static_cast<uint64_t>(e.input_event_usec) / 1000u);
        sink(key);
      }
    }
  }

  void Close() override {
    for (int fd : fds_) ::close(fd);
    fds_.clear();
  }

 private:
  std::vector<int> fds_;
};

}  // namespace

std::unique_ptr<IKeySource> MakeEvdevKeySource() { return std::make_unique<EvdevKeySource>(); }

}  // namespace Tamber_GUI::Hotkeys
