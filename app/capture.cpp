#include "app/capture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <string_view>

#include "hardware/settings/file_replace.h"

namespace Orlo_Utility {
namespace {

// Platforms that draw into memory only: there is no screen to grab.
bool HasScreen() {
  const QString platform = QGuiApplication::platformName();
  return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The virtual screen, every monitor at its place; a null image when any
// monitor cannot be grabbed.
QImage GrabVirtualScreen() {
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary || !HasScreen()) return {};
  const QRect area = primary->virtualGeometry();
  if (area.isEmpty()) return {};
  QImage image(area.size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  for (QScreen* screen : primary->virtualSiblings()) {
    const QRect geometry = screen->geometry();
    const QPixmap shot = screen->grabWindow(0, 0, 0, geometry.width(), geometry.height());
    if (shot.isNull()) return {};
    // The pixmap has the device's pixels; draw it over the monitor's area.
    painter.drawPixmap(QRect(geometry.topLeft() - area.topLeft(), geometry.size()), shot);
  }
  return image;
}

}  // namespace

std::string GDICapture::FileName(const std::tm& local_time) {
  char stamp[16];
  if (std::strftime(stamp, sizeof stamp, "%H%M%S", &local_time) == 0) stamp[0] = '\0';
  return std::string("Tamber_") + stamp + ".png";
}

GDICapture::Status GDICapture::CaptureTo(const std::filesystem::path& folder, const std::tm& local_time) {
  const QImage image = GrabVirtualScreen();
  if (image.isNull()) return Status::kNoScreen;
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return Status::kEncodeFailed;
  const std::filesystem::path path = folder / FileName(local_time);
  const Tamber::FileResult written =
      Tamber::ReplaceFile(path, std::string_view(png.constData(), static_cast<size_t>(png.size())));
  return written ? Status::kOk : Status::kWriteFailed;
}

void GDICapture::Capture() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The result is nobody's business: a capture that fails leaves no file.
  static_cast<void>(CaptureTo(".", local));
}

std::unique_ptr<ICaptureScreen> MakeCaptureScreen() { return std::make_unique<GDICapture>(); }

}  // namespace Orlo_Utility
