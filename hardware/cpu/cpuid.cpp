/*
 * Takes a CPUID snapshot of one logical processor by running each leaf under that processor's
 * affinity mask through the ring-0 driver. The constructor reads leaf 0 and the extended base
 * leaf, clamps both maxima, then copies the standard and extended leaves into tables that Standard
 * and Extended index by leaf number. The brand, signature and APIC-based topology are decoded from
 * those tables rather than read again. A processor whose leaf 0 or extended base read fails throws
 * invalid_argument. The feature text and cache list are built later, on request, from the stored
 * feature words and fresh leaf 4 reads.
 */
#include "hardware/cpu/cpuid.h"

#include <cstring>
#include <stdexcept>
#include <string_view>

#include "hardware/driver/ring0.h"

namespace Tamber_Hardware_CPU {
namespace {

// Extended leaves are stored by their offset from this base.
constexpr uint32_t kExtendedBase = 0x80000000u;

// Names of the 128 feature bits (leaf 1 ECX, leaf 1 EDX, leaf 0x80000001 ECX,
// leaf 0x80000001 EDX); unnamed bits are empty.
constexpr const char* kFeatureNames[4][32] = {
    {"SSE3", "PCLMULDQ", "DTES64", "MONITOR", "DS-CPL", "VT-x", "SMX", "EIST", "TM2", "SSSE3", "CNXT-ID", "",
     "FMA3", "CX16", "xTPR", "PDCM", "", "PCID", "DCA", "SSE4.1", "SSE4.2", "x2APIC", "MOVBE", "POPCNT",
     "TSC-DEADLINE", "AES", "XSAVE", "OSXSAVE", "AVX", "F16C", "RDRAND", ""},
    {"FPU", "VME", "DE", "PSE", "TSC", "MSR", "PAE", "MCE", "CX8", "APIC", "", "SEP", "MTRR", "PGE", "MCA", "CMOV",
     "PAT", "PSE-36", "PSN", "CLFSH", "", "DS", "ACPI", "MMX", "FXSR", "SSE", "SSE2", "SS", "HTT", "TM", "", "PBE"},
    {"LAHF", "", "", "", "", "ABM", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
     "", "", "", "", "", ""},
    {"", "", "", "", "", "", "", "", "", "", "", "SYSCALL", "", "", "", "", "", "", "", "", "XD", "", "", "", "",
     "", "1 GB Pages", "RDTSCP", "", "Intel 64", "", ""},
};

// The bits the feature text reports.
constexpr uint32_t kFeatureMask[4] = {0x123C1661u, 0x16840000u, 0x00000000u, 0x20010000u};

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// A text of only white space gives an empty string; otherwise the first non-space search always
// succeeds because one exists at or before last.
std::string Trim(std::string_view text) {
  const size_t last = text.find_last_not_of(kWhiteSpace);
  if (last == std::string_view::npos) return std::string();
  text = text.substr(0, last + 1);
  return std::string(text.substr(text.find_first_not_of(kWhiteSpace)));
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  size_t at = 0;
  // Searching resumes after the inserted text, so a replacement containing the searched text is
  // not replaced again.
  while ((at = text.find(what, at)) != std::string::npos) {
    text.replace(at, what.size(), with);
    at += with.size();
  }
}

[[noreturn]] void Unselectable(uint32_t thread) {
  // CPUGroup catches this exception to skip the processor.
  throw std::invalid_argument("logical processor " + std::to_string(thread) + " cannot be selected");
}

bool Execute(uint32_t leaf, uint32_t subleaf, uint64_t mask, CpuidLeaf& out) {
  // The mask selects the logical processor the instruction runs on.
  return Ring0::CpuidTx(leaf, subleaf, &out.eax, &out.ebx, &out.ecx, &out.edx, mask);
}

// A leaf of the snapshot (sub-leaf 0), asked again after a failure.
bool ReadLeaf(uint32_t leaf, uint64_t mask, CpuidLeaf& out) {
  // Only a failure to run the instruction is retried, up to kReadAttempts times; returned values
  // are not checked.
  for (int attempt = 0; attempt < CPUID::kReadAttempts; ++attempt)
    if (Execute(leaf, 0, mask, out)) return true;
  return false;
}

}  // namespace

uint32_t CPUID::IdBits(uint32_t k) {
  // The width in bits of an id with k values, ceil(log2 k): k = 6 gives v = 5 and three bits, k =
  // 4 gives two, k = 0 or 1 gives none.
  if (k <= 1) return 0;
  uint32_t bits = 0;
  for (uint32_t v = k - 1; v != 0; v >>= 1) ++bits;
  return bits;
}

const char* CPUID::VendorName(uint32_t vendor) {
  switch (vendor) {
    case kVendorIntel:
      return "Intel";
    case kVendorAmd:
      return "AMD";
    default:
      return "Unknown";
  }
}

std::string CPUID::CleanName(const std::string& brand) {
  std::string name = brand;
  ReplaceAll(name, "(R)", " ");
  ReplaceAll(name, "(TM)", " ");
  ReplaceAll(name, "(tm)", "");
  ReplaceAll(name, "CPU", "");
  ReplaceAll(name, "Quad-Core Processor", "");
  ReplaceAll(name, "Six-Core Processor", "");
  ReplaceAll(name, "Eight-Core Processor", "");
  // Ten passes, each roughly halving a run of spaces.
  for (int i = 0; i < 10; ++i) ReplaceAll(name, "  ", " ");
  const size_t at = name.find('@');
  if (at != std::string::npos) name.erase(at);
  // Traced: "Brand(R) Model(TM) 9 CPU @ 3.00GHz" becomes "Brand Model 9 @ 3.00GHz", is cut at '@'
  // and trimmed to "Brand Model 9".
  return Trim(name);
}

CPUID::CPUID(uint32_t thread) : thread_(thread) {
  // The 64-bit affinity mask can name processors 0 to 63 only.
  if (thread >= 64 || !Ring0::IsCpuid()) Unselectable(thread);
  const uint64_t mask = GetAffinityMask();

  // Leaf 0: highest standard leaf and the vendor. A refused mask is how an
  // absent processor shows itself.
  CpuidLeaf leaf0;
  if (!ReadLeaf(0, mask, leaf0)) Unselectable(thread);
  // With no standard leaf beyond 0 the snapshot stays as built, with no tables, brand or topology.
  if (leaf0.eax == 0) return;
  char vendor[12];
  std::memcpy(vendor, &leaf0.ebx, 4);
  std::memcpy(vendor + 4, &leaf0.edx, 4);
  std::memcpy(vendor + 8, &leaf0.ecx, 4);
  // The vendor text is the twelve bytes of EBX, EDX and ECX in that order; any other text leaves
  // vendor_ as initialised.
  const std::string_view vendor_text(vendor, sizeof vendor);
  if (vendor_text == "GenuineIntel")
    vendor_ = kVendorIntel;
  else if (vendor_text == "AuthenticAMD")
    vendor_ = kVendorAmd;
  max_standard_ = leaf0.eax;

  CpuidLeaf extended0;
  if (!ReadLeaf(kExtendedBase, mask, extended0)) Unselectable(thread);
  // Without extended leaves past the base the object returns before any table or decoding.
  if (extended0.eax < kExtendedBase + 1) return;
  max_extended_ = extended0.eax - kExtendedBase;
  // Clamping after the extended check bounds both tables to kMaxLeaves + 1 entries.
  if (max_standard_ > kMaxLeaves) max_standard_ = kMaxLeaves;
  if (max_extended_ > kMaxLeaves) max_extended_ = kMaxLeaves;

  ReadTables();
  ReadBrand();
  name_ = CleanName(brand_);
  DecodeSignature();
  DecodeTopology();
}

void CPUID::ReadTables() {
  const uint64_t mask = GetAffinityMask();
  // max + 1 entries so that entry i is leaf i.
  standard_.assign(max_standard_ + 1, CpuidLeaf{});
  for (uint32_t i = 0; i <= max_standard_; ++i) {
    CpuidLeaf row;
    if (ReadLeaf(i, mask, row)) standard_[i] = row;  // a read that keeps failing stays zero
  }
  extended_.assign(max_extended_ + 1, CpuidLeaf{});
  for (uint32_t i = 0; i <= max_extended_; ++i) {
    CpuidLeaf row;
    if (ReadLeaf(kExtendedBase + i, mask, row)) extended_[i] = row;
  }
}

void CPUID::ReadBrand() {
  // The brand needs extended leaves 2 to 4, that is 0x80000002 to 0x80000004.
  if (max_extended_ < 4) return;
  char text[kBrandBytes];
  for (uint32_t i = 0; i < 3; ++i) {
    const CpuidLeaf row = Extended(2 + i);
    // Each leaf gives sixteen bytes, EAX, EBX, ECX and EDX, for 48 bytes in all.
    std::memcpy(text + 16 * i, &row.eax, 4);
    std::memcpy(text + 16 * i + 4, &row.ebx, 4);
    std::memcpy(text + 16 * i + 8, &row.ecx, 4);
    std::memcpy(text + 16 * i + 12, &row.edx, 4);
  }
  // Up to the first zero byte, and never past the 48 bytes.
  const size_t length = strnlen(text, sizeof text);
  brand_ = Trim(std::string_view(text, length));
}

void CPUID::DecodeSignature() {
  const CpuidLeaf leaf1 = Standard(1);
  // EAX 0x000906EA gives family 6, extended family 6, model 0xE, extended model 0xE + 9 × 16 =
  // 0x9E and stepping 0xA.
  family_ = leaf1.eax >> 8 & 0xF;
  family_extended_ = family_ + (leaf1.eax >> 20 & 0xFF);
  model_ = leaf1.eax >> 4 & 0xF;
  model_extended_ = model_ + (leaf1.eax >> 16 & 0xF) * 16;
  stepping_ = leaf1.eax & 0xF;
  // The initial APIC id is EBX bits 24 to 31.
  apic_id_ = leaf1.ebx >> 24;
  features_[0] = leaf1.ecx;
  features_[1] = leaf1.edx;
  const CpuidLeaf ext1 = Extended(1);
  features_[2] = ext1.ecx;
  features_[3] = ext1.edx;
}

void CPUID::DecodeTopology() {
  switch (vendor_) {
    case kVendorIntel: {
      // Cores come from leaf 4 EAX bits 26 to 31 plus one, threads from leaf 1's logical count
      // divided by cores: 12 logical and 6 cores give widths of one thread bit and three core
      // bits.
      const uint32_t cores = max_standard_ >= 4 ? (Standard(4).eax >> 26) + 1 : 1;
      const uint32_t threads = (Standard(1).ebx >> 16 & 0xFF) / cores;
      thread_id_width_ = threads == 0 ? 0 : IdBits(threads);
      core_id_width_ = IdBits(cores);
      break;
    }
    case kVendorAmd: {
      // The core count is leaf 0x80000008 ECX bits 0 to 7 plus one; no thread bits are split off.
      const uint32_t cores = max_extended_ >= 8 ? (Extended(8).ecx & 0xFF) + 1 : 1;
      thread_id_width_ = 0;
      core_id_width_ = IdBits(cores);
      break;
    }
    default:
      thread_id_width_ = core_id_width_ = 0;
      break;
  }
  // Taking each width mod 32 keeps every shift below the width of the 32-bit operand.
  const uint32_t tw = thread_id_width_ % 32;
  const uint32_t both = (thread_id_width_ + core_id_width_) % 32;
  const uint32_t cw = core_id_width_ % 32;
  // APIC id 11 with widths 1 and 3 gives package 11 >> 4 = 0, core (11 >> 1) - 0 = 5 and thread 11
  // - 0 - (5 << 1) = 1.
  package_id_ = apic_id_ >> both;
  core_id_ = (apic_id_ >> tw) - (package_id_ << cw);
  thread_id_ = apic_id_ - (package_id_ << both) - (core_id_ << tw);
}

// A leaf past the table reads as all zeros.
CpuidLeaf CPUID::Standard(uint32_t leaf) const { return leaf < standard_.size() ? standard_[leaf] : CpuidLeaf{}; }

CpuidLeaf CPUID::Extended(uint32_t index) const {
  return index < extended_.size() ? extended_[index] : CpuidLeaf{};
}

const std::string& CPUID::BuildFeatureString() {
  for (int word = 0; word < 4; ++word) {
    for (int bit = 0; bit < 32; ++bit) {
      const uint32_t b = 1u << bit;
      // A bit is named only when the processor sets it, kFeatureMask selects it and kFeatureNames
      // gives it a name.
      if ((features_[word] & b) == 0 || (kFeatureMask[word] & b) == 0) continue;
      const char* name = kFeatureNames[word][bit];
      if (*name == '\0') continue;  // a reported bit without a name adds nothing
      if (!feature_text_.empty()) feature_text_ += ", ";
      feature_text_ += name;
    }
  }
  // AVX2 and TSX come from leaf 7 EBX bits 5 and 11, read from the stored table.
  if (max_standard_ >= 7) {
    const uint32_t ebx7 = Standard(7).ebx;
    if (ebx7 & 1u << 5) feature_text_ += ", AVX2";
    if (ebx7 & 1u << 11) feature_text_ += ", TSX";
  }
  return feature_text_;
}

const std::vector<CacheParameters>& CPUID::BuildCacheParameters() {
  // Each call replaces the earlier list.
  caches_ = std::make_unique<std::vector<CacheParameters>>();
  for (uint32_t subleaf = 0; subleaf < kMaxCacheLevels; ++subleaf) {
    CpuidLeaf row;
    // Sub-leaves are read fresh and only once each, stopping at the first failed read or at
    // kMaxCacheLevels.
    if (!Execute(4, subleaf, GetAffinityMask(), row)) break;
    // A cache type of zero in EAX bits 0 to 4 ends the list of caches.
    if ((row.eax & 0x1F) == 0) break;
    caches_->emplace_back(row);
  }
  return *caches_;
}

}  // namespace Tamber_Hardware_CPU
