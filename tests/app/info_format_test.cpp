// The texts of the CPU, Mainboard and Memory pages as pure functions.

#include <gtest/gtest.h>

#include "app/info_format.h"
#include "resources/resource_ids.h"

namespace Tamber_GUI {
namespace {

using namespace Tamber_Hardware_CPU;

// Below 1 MiB sizes are shown in KBytes, from 1 MiB in MBytes, with three decimals unless whole,
// and from 1 GiB on nothing is shown; 11 × 64 × 12288 bytes is 8448 KiB, which is 8.25 MiB.
TEST(InfoFormat, CacheSizes) {
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {32 * 1024, "32 KBytes"},
      {1000, "0.977 KBytes"},
      {48 * 1024 + 512, "48.500 KBytes"},
      {1023 * 1024, "1023 KBytes"},
      {1024 * 1024, "1 MBytes"},
      {1536 * 1024, "1.500 MBytes"},
      {12 * 1024 * 1024, "12 MBytes"},
      {11 * 64 * 12288, "8.250 MBytes"},  // an 11-way level 3
      // The MBytes form counts whole KiB: the bytes below one KiB are dropped.
      {1024 * 1024 + 1023, "1 MBytes"},
      {(uint64_t{1} << 30) - 1024, "1023.999 MBytes"},
      {uint64_t{1} << 30, ""},
      {uint64_t{3} << 30, ""},
  };
  // For example, 1000 bytes is 0.9766 KiB, shown as 0.977, and 2^30 minus 1024 bytes is 1048575
  // KiB, 1023.999 MiB.
  for (const Case& c : cases) EXPECT_EQ(FormatCacheSize(c.bytes), c.text) << c.bytes;
}

TEST(InfoFormat, Lithography) {
  struct Case {
    uint32_t picometres;
    const char* text;
  };
  // Only a whole number of nanometres of at least 2 is shown in nm; 1000, 999, 14500 and 0 stay in
  // pm.
  const Case cases[] = {{14000, "14 nm"}, {22000, "22 nm"}, {0, "0 pm"}, {1000, "1000 pm"},
                        {2000, "2 nm"},   {14500, "14500 pm"}, {999, "999 pm"}};
  for (const Case& c : cases) EXPECT_EQ(FormatLithography(c.picometres), c.text) << c.picometres;
}

TEST(InfoFormat, ProcessorNamesAndLogos) {
  using namespace Tamber_Resources;
  struct Case {
    const char* reported;
    Microarchitecture microarchitecture;
    const char* shown;
    int logo;
  };
  const Case cases[] = {
      // Sold as a Core i9: renamed, and given the plain Core i9 logo.
      {"Intel Core i7-7900X", kSkylakeX, "Intel Core i9-7900X", IDB_CPU_I9},
      {"intel core I7-7900X", kSkylakeX, "Intel Core i9-7900X", IDB_CPU_I9},
      {"Intel Core i9-7980XE", kSkylakeX, "Intel Core i9-7980XE", IDB_CPU_I9_XE},
      {"Intel Core i9-7980XE", kKabyLakeX, "Intel Core i9-7980XE", IDB_CPU_I9},
      {"Intel Core i9-9900K", kCoffeeLake, "Intel Core i9-9900K", IDB_CPU_I9},
      {"Intel Core i7-7800X", kSkylakeX, "Intel Core i7-7800X", IDB_CPU_I7_X},
      {"Intel Core i7-7740X", kKabyLakeX, "Intel Core i7-7740X", IDB_CPU_I7_X},
      {"Intel Core i7-8700K", kCoffeeLake, "Intel Core i7-8700K", IDB_CPU_I7},
      {"Intel Core i5-7640X", kKabyLakeX, "Intel Core i5-7640X", IDB_CPU_I5_X},
      {"Intel Core i5-7640X", kSkylakeX, "Intel Core i5-7640X", IDB_CPU_I5},
      {"Intel Core i5-8600K", kCoffeeLake, "Intel Core i5-8600K", IDB_CPU_I5},
      // The brand tests keep their case.
      {"Intel core i7-8700K", kCoffeeLake, "Intel core i7-8700K", 0},
      {"AMD Ryzen 7 1700X", kUnknown, "AMD Ryzen 7 1700X", 0},
      {"", kUnknown, "", 0},
  };
  // The shown name is normalised when it is renamed, as the lower-case 7900X shows, but otherwise
  // keeps the reported case; the logo is chosen from both names and the microarchitecture, so the
  // i9-7980XE gets its XE logo only on Skylake-X and the i5-7640X its X logo only on Kaby Lake-X.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    const std::string shown = DisplayedProcessorName(c.reported);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(ProcessorLogoFor(shown, c.reported, c.microarchitecture), c.logo);
  }
}

TEST(InfoFormat, Multiplier) {
  // The ratio is the core clock over the bus clock to one decimal: 4097.99 over 99.95 is 41.0008,
  // shown as 41.0, and the two limits follow in brackets.
  EXPECT_EQ(FormatMultiplier(4700.0f, 100.0f, 8, 83), "x 47.0 ( 8 - 83 )");
  EXPECT_EQ(FormatMultiplier(4097.99f, 99.95f, 8, 80), "x 41.0 ( 8 - 80 )");
  EXPECT_EQ(FormatMultiplier(3325.0f, 133.0f, 12, 25), "x 25.0 ( 12 - 25 )");
}

TEST(InfoFormat, PciNames) {
  struct Case {
    uint16_t vendor;
    uint16_t device;
    const char* vendor_name;
    const char* device_name;
  };
  // Device names are looked up only under Intel's vendor id 0x8086; an unknown Intel device gets
  // only the vendor name.
  const Case cases[] = {
      {0x8086, 0x3EC2, "Intel", "Coffee Lake"}, {0x8086, 0x3ED0, "Intel", "Coffee Lake"},
      {0x8086, 0xA2C9, "Intel", "Z390"},        {0x8086, 0xA305, "Intel", "Z390"},
      {0x8086, 0xA306, "Intel", ""},            {0x8086, 0x1D41, "Intel", "X79"},
      {0x8086, 0x8C44, "Intel", "Lynx Point-LP"}, {0x8086, 0xA308, "Intel", "B360"},
      {0x8086, 0x0C00, "Intel", "Haswell"},     {0x8086, 0x0000, "Intel", ""},
      // Another vendor's device with an id Intel uses: no name at all.
      {0x1022, 0x3EC2, "", ""},                 {0x1106, 0xA2C9, "", ""},
      {0x0000, 0x0C00, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.device);
    EXPECT_EQ(GetPciVendorName(c.vendor), c.vendor_name);
    EXPECT_EQ(GetPciDeviceName(c.vendor, c.device), c.device_name);
  }
}

TEST(InfoFormat, ChannelsFromTheSlotMask) {
  struct Case {
    uint8_t mask;
    size_t devices;
    uint32_t channels;
  };
  // With eight devices each pair of bits, 0-1, 2-3, 4-5 and 6-7, counts as a channel when either
  // bit is set, so 0x81 sets pairs 0 and 3 and gives 2; with four devices each set bit counts, so
  // 0x0A gives 2.
  const Case cases[] = {
      // Eight devices: two bits per channel.
      {0x55, 8, 4}, {0xAA, 8, 4}, {0x03, 8, 1}, {0x0C, 8, 1}, {0x81, 8, 2}, {0x00, 8, 0}, {0xFF, 8, 4},
      // Four devices: one bit per channel.
      {0x0A, 4, 2}, {0x0F, 4, 4}, {0x01, 4, 1}, {0x08, 4, 1},
      // Any other count of devices: none.
      {0x0F, 2, 0}, {0x01, 0, 0}, {0xFF, 16, 0}, {0x03, 6, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChannelsFromSlotMask(c.mask, c.devices), c.channels) << int(c.mask) << " of " << c.devices;
}

TEST(InfoFormat, MemoryWords) {
  const char* const channels[] = {"Unknown", "Single", "Dual", "Triple", "Quad", "Unknown"};
  // Counts 1 to 4 have their own word, while 0 and 5 both read Unknown.
  for (uint32_t n = 0; n < 6; ++n) EXPECT_EQ(ChannelCountText(n), channels[n]) << n;
  EXPECT_EQ(MemoryTypeText(0), "DDR3");
  EXPECT_EQ(MemoryTypeText(1), "DDR4");
  EXPECT_EQ(MemoryTypeText(2), "Unknown");

  EXPECT_EQ(CommandRateText(0), "1T");
  EXPECT_EQ(CommandRateText(1), "1.5T");
  // The flag changes only the meaning of 1 and 2: without it 1 is 1.5T, with it 1 is Reserved and
  // 2 is 2T; 4 has no text at all.
  EXPECT_EQ(CommandRateText(1, true), "Reserved");
  EXPECT_EQ(CommandRateText(2, true), "2T");
  EXPECT_EQ(CommandRateText(3), "3T");
  EXPECT_EQ(CommandRateText(4), std::nullopt);
}

TEST(InfoFormat, MemorySizes) {
  struct Case {
    uint64_t kilobytes;
    const char* text;
  };
  // Sizes are given in KiB: 1572864 KiB is 1.5 GiB, 786944 KiB is 768.5 MiB, and 0x100000 + 512 is
  // 1.0005 GiB, which is not whole and so keeps its single decimal.
  const Case cases[] = {
      {16777216, "16 GBytes"}, {1572864, "1.5 GBytes"}, {524288, "512 MBytes"}, {786944, "768.5 MBytes"},
      {0, "0 MBytes"},         {0xFFC00, "1023 MBytes"}, {0x100000, "1 GBytes"}, {0x100000 + 512, "1.0 GBytes"},
      {33554432, "32 GBytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatMemorySize(c.kilobytes), c.text) << c.kilobytes;
}

}  // namespace
}  // namespace Tamber_GUI
