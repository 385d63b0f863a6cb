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
  // Dialogs run their own loops and end them with EndDialog; a window
  // closing never ends the program by itself.
  QApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application() {
  delete g_made;
  g_made = nullptr;
}

}  // namespace Tamber_UI
