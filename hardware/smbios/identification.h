#pragma once

#include <string_view>

#include "hardware/types.h"

namespace Tamber_Hardware {

// Turns the SMBIOS baseboard strings into the codes every board-specific
// table is keyed by. Stateless.
class Identification {
 public:
  // The whole text, case-sensitive: the maker's names give 0 or 1, Intel's 2,
  // anything else 3.
  static Manufacturer GetManufacturer(std::string_view manufacturer);

  // The first board key equal to the whole text, ignoring the case of the
  // letters A to Z only; kBoardNotRecognised when none is.
  static BoardModel GetModel(std::string_view product);
};

}  // namespace Tamber_Hardware
