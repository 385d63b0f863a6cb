#include <QApplication>

#include "ui/application.h"

namespace Tamber_UI {
namespace {

QApplication* g_made = nullptr;

}  // namespace

Application::Application(int& argc, char** argv) {
  QCoreApplication::setOrganizationName(QString::fromLatin1(kRegistryKey));
  QCoreApplication::setApplicationName(QString::fromLatin1(kAppName));
  if (!QApplication::instance()) g_made = new QApplication(argc, argv);
}

Application::~Application() {
  delete g_made;
  g_made = nullptr;
}

}  // namespace Tamber_UI
