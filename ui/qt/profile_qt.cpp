// The application's profile over QSettings (an INI file under the user's
// configuration folder on Linux).

#include <QSettings>
#include <QString>

#include <cstdint>
#include <limits>

#include "ui/application.h"
#include "ui/profile.h"
#include "ui/qt/window.h"

namespace Tamber_UI {
namespace {

// QSettings treats '/' as a group separator, so each section becomes an INI group: e.g. section
// Options with entry Size is stored as Options/Size.
QString Key(std::string_view section, std::string_view entry) {
  return detail::ToQt(section) + QLatin1Char('/') + detail::ToQt(entry);
}

}  // namespace

std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view default_value) {
  // Each call opens a fresh QSettings with the same organization and application names that the
  // Application sets.
  QSettings settings(QString::fromLatin1(kRegistryKey), QString::fromLatin1(kAppName));
  const QString key = Key(section, entry);
  if (!settings.contains(key)) return std::string(default_value);
  return detail::FromQt(settings.value(key).toString());
}

uint32_t GetProfileInt(std::string_view section, std::string_view entry, int default_value) {
  QSettings settings(QString::fromLatin1(kRegistryKey), QString::fromLatin1(kAppName));
  const QString key = Key(section, entry);
  const uint32_t fallback = static_cast<uint32_t>(default_value);
  if (!settings.contains(key)) return fallback;
  bool ok = false;
  const qlonglong value = settings.value(key).toLongLong(&ok);
  // Accepted values run from the smallest int32 to the largest uint32, covering both signed and
  // unsigned writes: e.g. a stored -1 returns 0xFFFFFFFF, while 5000000000 returns the default.
  if (!ok || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max()) {
    return fallback;
  }
  return static_cast<uint32_t>(value);
}

bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) {
  QSettings settings(QString::fromLatin1(kRegistryKey), QString::fromLatin1(kAppName));
  settings.setValue(Key(section, entry), detail::ToQt(value));
  // sync writes at once, so status() can report a write error to the caller.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

bool WriteProfileInt(std::string_view section, std::string_view entry, int value) {
  QSettings settings(QString::fromLatin1(kRegistryKey), QString::fromLatin1(kAppName));
  // Stored as the 32-bit pattern, as a registry DWORD holds it.
  settings.setValue(Key(section, entry), static_cast<quint32>(value));
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace Tamber_UI
