// Classification of Intel processors by signature, stepping and hub id, and
// the identification tables (names, lithography, stepping names, sockets).
#include <gtest/gtest.h>

#include "hardware/cpu/microarchitecture.h"

namespace {

using namespace Tamber_Hardware_CPU;

constexpr uint16_t kOtherHub = 0xA2C9;  // Z370

struct SignatureCase {
  uint32_t signature;
  uint16_t hub;
  Microarchitecture expected;
  const char* processor;
};

// Signatures recorded on real processors (CPUID leaf 1 EAX), with the hub id
// of the chipset they sit on. The first five were not among the recordings:
// their signatures are the published ones of those processors.
const SignatureCase kSignatures[] = {
    {0x106A5, kOtherHub, kNehalem, "Core i7-920"},
    {0x206A7, kOtherHub, kSandyBridge, "Core i7-2600K"},
    {0x206D7, kOtherHub, kSandyBridgeE, "Core i7-3930K"},
    {0x306A9, kOtherHub, kIvyBridge, "Core i7-3770K"},
    {0x306E4, kOtherHub, kIvyBridgeE, "Core i7-4960X"},
    // Recorded.
    {0x306C3, kOtherHub, kHaswell, "Core i7-4770"},
    {0x306F2, kOtherHub, kHaswellE, "Core i7-5820K"},
    {0x40671, kOtherHub, kBroadwell, "Core i7-5775C"},
    {0x406F1, kOtherHub, kBroadwellE, "Core i7-6850K"},
    {0x506E3, kOtherHub, kSkylake, "Core i7-6700K"},
    {0x506E3, kX299HubId, kSkylakeX, "model 0x5E beside the X299 hub"},
    {0x906E9, kOtherHub, kKabyLake, "Core i7-7700K"},
    {0x906E9, kX299HubId, kKabyLakeX, "Core i7-7740X"},
    {0x50654, kX299HubId, kSkylakeX, "Core i7-7800X"},
    {0x50654, kOtherHub, kSkylakeX, "Xeon Gold 6154"},
    {0x50657, kX299HubId, kSkylakeX, "Cascade Lake, Xeon Gold 5215"},
    {0x906EA, kOtherHub, kCoffeeLake, "Core i7-8700K"},
    {0x906EB, kOtherHub, kCoffeeLake, "Core i3-8350K"},
    {0x906EC, kOtherHub, kCoffeeLake, "Core i5-9600K"},
    {0x906ED, kOtherHub, kCoffeeLake, "Xeon E-2288G class (CC150)"},
    // Recorded, of models the classification does not know (mobile and
    // later parts).
    {0x40651, kOtherHub, kUnknown, "Core i7-4500U"},
    {0x406E3, kOtherHub, kUnknown, "Core i7-6500U"},
    {0x806EA, kOtherHub, kUnknown, "Core i5-8250U"},
    {0xA0655, kOtherHub, kUnknown, "Core i9-10900K"},
    {0xA0671, kOtherHub, kUnknown, "model 0xA7"},
};

TEST(MicroarchitectureTest, ClassifiesRealSignatures) {
  for (const SignatureCase& c : kSignatures) {
    const uint32_t family = (c.signature >> 8 & 0xF) + (c.signature >> 20 & 0xFF);
    const uint32_t model = (c.signature >> 4 & 0xF) + (c.signature >> 16 & 0xF) * 16;
    EXPECT_EQ(ClassifyMicroarchitecture(family, model, c.signature & 0xF, c.signature, c.hub), c.expected)
        << c.processor;
  }
}

TEST(MicroarchitectureTest, ModelRulesBeyondTheRecordings) {
  // Every Nehalem model, the Skylake-X model, and signature 0x506E8 of
  // model 0x5E (Kaby Lake, or Kaby Lake-X beside the X299 hub).
  for (uint32_t model : {0x1Au, 0x1Eu, 0x1Fu, 0x25u, 0x2Cu, 0x2Eu, 0x2Fu})
    EXPECT_EQ(ClassifyMicroarchitecture(6, model, 0, 0, 0), kNehalem) << model;
  EXPECT_EQ(ClassifyMicroarchitecture(6, 0x5E, 8, 0x506E8, kOtherHub), kKabyLake);
  EXPECT_EQ(ClassifyMicroarchitecture(6, 0x5E, 8, 0x506E8, kX299HubId), kKabyLakeX);
  EXPECT_EQ(ClassifyMicroarchitecture(6, 0x9E, 9, 0x906E9, 0), kKabyLake);  // hub unreadable
  EXPECT_EQ(ClassifyMicroarchitecture(15, 0x3C, 3, 0xF3C3, kOtherHub), kUnknown);  // family other than 6
}

TEST(MicroarchitectureTest, NamesAndLithography) {
  EXPECT_EQ(MicroarchitectureName(kUnknown), "Unknown");
  EXPECT_EQ(MicroarchitectureName(kNetBurst), "NetBurst");
  EXPECT_EQ(MicroarchitectureName(kHaswellE), "Haswell-E/EP");
  EXPECT_EQ(MicroarchitectureName(kBroadwellE), "Broadwell-E/EP");
  EXPECT_EQ(MicroarchitectureName(kCoffeeLake), "Coffee Lake");
  EXPECT_EQ(MicroarchitectureName(18), "Unknown");
  EXPECT_EQ(MicroarchitectureName(-1), "Unknown");
  EXPECT_EQ(MicroarchitectureLithography(kCore), 65000u);
  EXPECT_EQ(MicroarchitectureLithography(kAtom), 32000u);
  EXPECT_EQ(MicroarchitectureLithography(kNehalem), 45000u);
  EXPECT_EQ(MicroarchitectureLithography(kIvyBridgeE), 22000u);
  EXPECT_EQ(MicroarchitectureLithography(kCoffeeLake), 14000u);
  EXPECT_EQ(MicroarchitectureLithography(99), 0u);
}

TEST(MicroarchitectureTest, SteppingNames) {
  struct Case {
    Microarchitecture arch;
    uint32_t signature;
    std::optional<uint8_t> host_revision;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      // Skylake to Kaby Lake-X: signature = row signature + row revision.
      {kSkylake, 0x506E3, std::nullopt, "R0"},
      {kSkylake, 0x506E0, std::nullopt, "P0"},
      {kSkylakeX, 0x50654, std::nullopt, "H0"},
      {kKabyLake, 0x906E9, 0x55, "B0"},  // the host bridge is not consulted
      {kKabyLakeX, 0x506E8, std::nullopt, "A0"},
      {kSkylakeX, 0x50657, std::nullopt, std::nullopt},
      // Others: masked signature and the host bridge's revision byte.
      {kCoffeeLake, 0x906EA, 7, "U0"},
      {kCoffeeLake, 0x906EA, 9, std::nullopt},
      {kCoffeeLake, 0x906EB, 8, "B0"},
      {kHaswell, 0x306C3, 6, "C0"},
      {kHaswellE, 0x306F2, 2, "M0"},
      {kSandyBridgeE, 0x206D7, 7, "C2"},  // mask 0xFFFFFFF0
      {kSandyBridgeE, 0x206D6, 6, "C1"},
      {kHaswell, 0x306C3, std::nullopt, std::nullopt},  // the host bridge could not be read
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindSteppingName(c.arch, c.signature, c.host_revision), c.expected) << std::hex << c.signature;
}

TEST(MicroarchitectureTest, Sockets) {
  EXPECT_EQ(FindSocket(kSkylake, 0x506E3), "Socket 1151 LGA");
  EXPECT_EQ(FindSocket(kKabyLake, 0x506E8), "Socket 1151 LGA");
  EXPECT_EQ(FindSocket(kSkylakeX, 0x506E3), "Socket 2066 LGA");
  EXPECT_EQ(FindSocket(kKabyLakeX, 0x506E8), "Socket 2066 LGA");
  // Skylake-X parts proper (0x50654) and Kaby Lake on 0x906E9 stay unknown.
  EXPECT_EQ(FindSocket(kSkylakeX, 0x50654), std::nullopt);
  EXPECT_EQ(FindSocket(kKabyLake, 0x906E9), std::nullopt);
  EXPECT_EQ(FindSocket(kCoffeeLake, 0x506E3), std::nullopt);
}

}  // namespace
