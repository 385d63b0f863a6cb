// The SMBIOS source reads the kernel's entry point and table files.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/linux/smbios_source.h"
#include "tests/support/temp_dir.h"

namespace Tamber_Platform::Linux {
namespace {

namespace fs = std::filesystem;

// dir_ binds to the string temp_ holds, which works only because temp_ is declared first and so is
// built first; Write puts a named file into that folder.
class LinuxSmbiosTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) { temp_.Write(name, bytes); }
  Tamber::Testing::TempDir temp_;
  const std::string& dir_ = temp_.str();
};

TEST_F(LinuxSmbiosTest, ReadsVersionFromA64BitEntryPoint) {
  // A 0x18-byte entry point headed "_SM3_" carries the major, minor and revision bytes at offsets
  // 7, 8 and 9; the table file comes back byte for byte.
  std::string entry(0x18, '\0');
  entry.replace(0, 5, "_SM3_");
  entry[7] = 3;
  entry[8] = 2;
  entry[9] = 1;
  Write("smbios_entry_point", entry);
  const std::string table("\x7F\x04\x00\x00\x00\x00", 6);
  Write("DMI", table);
  SmbiosSource source(dir_);
  SmbiosTables out;
  ASSERT_TRUE(source.Read(out));
  EXPECT_EQ(out.major_version, 3);
  EXPECT_EQ(out.minor_version, 2);
  EXPECT_EQ(out.dmi_revision, 1);
  EXPECT_EQ(std::string(out.table.begin(), out.table.end()), table);
}

TEST_F(LinuxSmbiosTest, ReadsVersionFromA32BitEntryPoint) {
  // The 0x1F-byte form starts "_SM_", holds major and minor at offsets 6 and 7, carries "_DMI_" at
  // 0x10 and takes the revision from its last byte.
  std::string entry(0x1F, '\0');
  entry.replace(0, 4, "_SM_");
  entry[6] = 2;
  entry[7] = 8;
  entry.replace(0x10, 5, "_DMI_");
  entry[0x1E] = 0x28;
  Write("smbios_entry_point", entry);
  Write("DMI", std::string("\x7F\x04\x00\x00\x00\x00", 6));
  SmbiosTables out;
  ASSERT_TRUE(SmbiosSource(dir_).Read(out));
  EXPECT_EQ(out.major_version, 2);
  EXPECT_EQ(out.minor_version, 8);
  EXPECT_EQ(out.dmi_revision, 0x28);
}

TEST_F(LinuxSmbiosTest, MissingOrUnknownFilesGiveNothing) {
  SmbiosTables out;
  // 9 is a marker: each failed Read below must leave it unchanged.
  out.major_version = 9;
  EXPECT_FALSE(SmbiosSource(dir_).Read(out));
  Write("smbios_entry_point", "_XX_ not an entry point at all, long enough");
  Write("DMI", "x");
  EXPECT_FALSE(SmbiosSource(dir_).Read(out));
  Write("smbios_entry_point", "_SM3_");  // too short
  EXPECT_FALSE(SmbiosSource(dir_).Read(out));
  EXPECT_EQ(out.major_version, 9);
  // The default source reads the system's own files, so it is checked only on a machine without
  // the table file, where it must fail.
  if (!fs::exists("/sys/firmware/dmi/tables/DMI")) {
    EXPECT_FALSE(SmbiosSource().Read(out));
  }
}

}  // namespace
}  // namespace Tamber_Platform::Linux
