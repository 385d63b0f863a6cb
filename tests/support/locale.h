#pragma once

#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace Tamber::Testing {

// Switches the whole process to a locale that writes a decimal comma (as the
// user interface's locale may), and back again at the end of the scope.
class ScopedCommaLocale {
 public:
  ScopedCommaLocale() {
    const char* old = std::setlocale(LC_ALL, nullptr);
    previous_ = old ? old : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (std::setlocale(LC_ALL, name)) {
        active_ = true;
        break;
      }
    }
  }
  ~ScopedCommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  // True when a decimal-comma locale is in force (scripts/bootstrap.sh
  // generates de_DE.UTF-8).
  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

}  // namespace Tamber::Testing

// Fails the test when no decimal-comma locale could be installed.
#define TAMBER_REQUIRE_COMMA_LOCALE(scope)                                              \
  ASSERT_TRUE((scope).active()) << "no decimal-comma locale (run scripts/bootstrap.sh)"; \
  {                                                                                     \
    char probe[16];                                                                     \
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);                                    \
    ASSERT_STREQ(probe, "1,5") << "the locale does not write a decimal comma";          \
  }
