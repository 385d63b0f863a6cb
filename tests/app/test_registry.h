#pragma once

#include <QString>

namespace Tamber_App_Testing {

// The application's profile (QSettings, the registry's stand-in) of this
// test program: a temporary folder for the whole run, installed before the
// first test, so that no test reads or writes the user's own settings
// (affinity slots among them). A test that needs a profile of its own sets
// another folder and puts this one back.
QString TestRegistryFolder();

}  // namespace Tamber_App_Testing
