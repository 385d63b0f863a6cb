/*
 * Tests Identifier's text form and validation, and the names given to SensorType codes. ToString
 * writes a slash before each part, so an empty part gives a bare slash and no parts give an empty
 * text. An identifier built on a base prints the base first, but GetParts keeps only its own
 * parts. A part holding a space or slash throws, and CompareTo answers zero for any pair.
 */
#include "hardware/model/identifier.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hardware/model/types.h"

namespace Tamber_Hardware {
namespace {

TEST(IdentifierTest, WritesASlashBeforeEveryPart) {
  EXPECT_EQ(Identifier({"mainboard"}).ToString(), "/mainboard");
  EXPECT_EQ(Identifier({"intelcpu", "0"}).ToString(), "/intelcpu/0");
  // An empty part is allowed and writes only its slash.
  EXPECT_EQ(Identifier({""}).ToString(), "/");
  EXPECT_EQ(Identifier({"a", ""}).ToString(), "/a/");
  EXPECT_EQ(Identifier({}).ToString(), "");
}

TEST(IdentifierTest, BuildsOnABaseAndKeepsOnlyTheAddedParts) {
  const Identifier base({"mainboard"});
  const Identifier clock(base, {"BCLK"});
  EXPECT_EQ(clock.ToString(), "/mainboard/BCLK");
  // The base's mainboard part is not among the parts, though it is in the text.
  EXPECT_EQ(clock.GetParts(), std::vector<std::string>{"BCLK"});

  const Identifier sensor(Identifier({"intelcpu", "0"}), {"temperature", "1"});
  EXPECT_EQ(sensor.ToString(), "/intelcpu/0/temperature/1");
  EXPECT_EQ(sensor.GetParts(), (std::vector<std::string>{"temperature", "1"}));
  EXPECT_EQ(Identifier(base, {}).ToString(), "/mainboard");
}

TEST(IdentifierTest, RefusesPartsHoldingASpaceOrASlash) {
  // Each bad part is refused both in a plain identifier and when added to a base.
  for (const char* part : {"Fan 1", "a/b", " ", "/", "trailing ", "/leading"}) {
    SCOPED_TRACE(part);
    EXPECT_THROW(Identifier({"ok", part}), std::invalid_argument);
    EXPECT_THROW(Identifier(Identifier({"base"}), {part}), std::invalid_argument);
  }
}

TEST(IdentifierTest, CompareToAnswersZeroForAnyTwoIdentifiers) {
  const Identifier a({"a"});
  // Zero even for different identifiers, so CompareTo cannot order or tell identifiers apart.
  EXPECT_EQ(a.CompareTo(Identifier({"b"})), 0);
  EXPECT_EQ(a.CompareTo(a), 0);
}

TEST(SensorTypeTest, NamesEveryCodeAndUnknownOutsideTheTable) {
  const std::vector<std::pair<int, const char*>> cases = {
      {0, "Voltage"}, {1, "Clock"},  {2, "Temperature"}, {3, "Load"},    {4, "Fan"},      {5, "Flow"},
      {6, "Control"}, {7, "Level"},  {8, "Factor"},      {9, "Power"},   {10, "Data"},    {11, "Unknown"},
      {-1, "Unknown"}, {1000, "Unknown"},
  };
  // Codes 0 to 10 have names; 11, a negative code and a large one all map to Unknown.
  for (const auto& [code, name] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(SensorTypeToString(static_cast<SensorType>(code)), name);
  }
}

}  // namespace
}  // namespace Tamber_Hardware
