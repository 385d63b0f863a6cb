#pragma once

#include <functional>
#include <string>
#include <string_view>

// What the program has to say where no window says it (a profile that could
// not be read or saved, a report that could not be written, why the driver
// did not open): one line on standard error, "tamber: " first.
namespace Tamber_GUI {

void SayOnStandardError(std::string_view text);

// Replaces where the lines go (tests); null restores standard error.
// Answers the sink it replaces.
using DiagnosticsSink = std::function<void(const std::string& line)>;
DiagnosticsSink SetDiagnosticsSink(DiagnosticsSink sink);

}  // namespace Tamber_GUI
