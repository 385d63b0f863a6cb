// Byte layout of the driver's requests.
#include "platform/driver_requests.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace Tamber_Platform::DriverRequests {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(DriverRequests, CodesAreDistinctAndCarryTheDeviceType) {
  std::set<uint32_t> codes;
  for (const RequestInfo& r : kRequests) {
    // Every code keeps the device type in its top 16 bits and the transfer method in its low 2
    // bits; the request name is printed if either part is wrong.
    EXPECT_EQ(r.code >> 16, kDeviceType) << r.name;
    EXPECT_EQ(r.code & 3, kMethodBuffered) << r.name;
    codes.insert(r.code);
  }
  // Codes are gathered in a set, so two entries sharing a code would leave fewer than eight.
  EXPECT_EQ(codes.size(), 8u);
}

TEST(DriverRequests, InputsArePackedLittleEndian) {
  EXPECT_EQ(PackReadMsr(0x000001A2), (Bytes{0xA2, 0x01, 0x00, 0x00}));
  // The write input is the 4-byte register index, then the low word, then the high word, each
  // little-endian: 0x11223344 becomes 44 33 22 11 and 0x80000011 becomes 11 00 00 80, for 12
  // bytes.
  EXPECT_EQ(PackWriteMsr(0x150, 0x11223344, 0x80000011),
            (Bytes{0x50, 0x01, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x11, 0x00, 0x00, 0x80}));
  EXPECT_EQ(PackReadIoPortByte(0x2E), (Bytes{0x2E, 0x00}));
  // The port is widened to 4 bytes in the write input and the value byte follows it, so the input
  // is 5 bytes, against 2 for a read.
  EXPECT_EQ(PackWriteIoPortByte(0x0EB, 0x83), (Bytes{0xEB, 0x00, 0x00, 0x00, 0x83}));
  // The physical-memory header is an 8-byte address, a 4-byte unit size and a 4-byte unit count;
  // the write form appends the data after it.
  EXPECT_EQ(*PackReadPhysicalMemory(0x00000001FED15990ull, 4, 1),
            (Bytes{0x90, 0x59, 0xD1, 0xFE, 0x01, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0}));
  const Bytes data = {0x2A};
  EXPECT_EQ(*PackWritePhysicalMemory(0xFED15990, 1, 1, data),
            (Bytes{0x90, 0x59, 0xD1, 0xFE, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x2A}));
  // PciAddress packs bus, device and function as bus << 8 | device << 3 | function: device 10
  // gives 0x50 and bus 0xFF fills the next byte. The register offset follows as 4 bytes.
  EXPECT_EQ(PackReadPciConfig(PciAddress(0xFF, 10, 0), 0xD8), (Bytes{0x50, 0xFF, 0, 0, 0xD8, 0, 0, 0}));
  // Device 31, function 4 gives 31 << 3 | 4 = 0xFC; a 1-byte value adds one byte after the 8-byte
  // header, and a 4-byte value adds four.
  EXPECT_EQ(*PackWritePciConfig(PciAddress(0, 31, 4), 0x40, 1, 0xAB), (Bytes{0xFC, 0, 0, 0, 0x40, 0, 0, 0, 0xAB}));
  EXPECT_EQ(*PackWritePciConfig(0, 0x48, 4, 0xFED10001),
            (Bytes{0, 0, 0, 0, 0x48, 0, 0, 0, 0x01, 0x00, 0xD1, 0xFE}));
  // Inputs sized as the table says.
  EXPECT_EQ(PackReadMsr(0).size(), sizeof(ReadMsrInput));
  EXPECT_EQ(PackWriteMsr(0, 0, 0).size(), sizeof(WriteMsrInput));
  EXPECT_EQ(PackWriteIoPortByte(0, 0).size(), sizeof(WriteIoPortInput));
}

TEST(DriverRequests, InvalidSizesAreRefused) {
  // A unit size of 3 and a count of 0 are refused, and so is data whose length, here 2, is not
  // size times count, 4.
  EXPECT_FALSE(PackReadPhysicalMemory(0, 3, 1));
  EXPECT_FALSE(PackReadPhysicalMemory(0, 4, 0));
  EXPECT_FALSE(PackWritePhysicalMemory(0, 4, 1, Bytes{1, 2}));
  EXPECT_FALSE(PackWritePciConfig(0, 0, 3, 0));
}

TEST(DriverRequests, OutputsAreUnpackedOnlyAtTheirExactSize) {
  // The first four bytes are the low word and the next four the high word, both little-endian.
  auto msr = UnpackReadMsr(Bytes{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11});
  ASSERT_TRUE(msr);
  EXPECT_EQ(msr->low, 0x55667788u);
  EXPECT_EQ(msr->high, 0x11223344u);
  EXPECT_FALSE(UnpackReadMsr(Bytes{1, 2, 3, 4}));
  // The port output is taken only at two bytes, and its value is the first byte; one byte is
  // refused.
  EXPECT_EQ(UnpackReadIoPortByte(Bytes{0x5A, 0xCC}), std::optional<uint8_t>(0x5A));
  EXPECT_FALSE(UnpackReadIoPortByte(Bytes{0x5A}));
  // Two bytes read at size 2 give 0x8086, but the same two bytes cannot satisfy a 4-byte read.
  EXPECT_EQ(UnpackReadPciConfig(Bytes{0x86, 0x80}, 2), std::optional<uint32_t>(0x8086));
  EXPECT_FALSE(UnpackReadPciConfig(Bytes{0x86, 0x80}, 4));
  // Eight bytes split into two 4-byte units, {1, 2}; three bytes are too short for even one unit.
  auto units = UnpackReadPhysicalMemory(Bytes{1, 0, 0, 0, 2, 0, 0, 0}, 4, 2);
  ASSERT_TRUE(units);
  EXPECT_EQ(*units, (std::vector<uint32_t>{1, 2}));
  EXPECT_FALSE(UnpackReadPhysicalMemory(Bytes{1, 0, 0}, 4, 1));
}

}  // namespace
}  // namespace Tamber_Platform::DriverRequests
