/*
 * Points QSettings' native user-scope store at one temporary folder for the whole test program,
 * before any test runs, so settings the tests write never reach the user's real store.
 */
#include "test_registry.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Tamber_App_Testing {

QString TestRegistryFolder() {
  // Made on the first call and removed at program exit; every call returns the same path.
  static QTemporaryDir folder;
  return folder.path();
}

namespace {

class RegistryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // An empty path means no folder could be made.
    ASSERT_FALSE(TestRegistryFolder().isEmpty()) << "no temporary folder for the profile";
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, TestRegistryFolder());
  }
};

// Registered during static initialisation; googletest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const kRegistry = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

}  // namespace
}  // namespace Tamber_App_Testing
