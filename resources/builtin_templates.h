#pragma once

// The templates that ship with the program, one function each. A new
// template is a new function here and one line in the table of
// templates.cpp.

#include "resources/dialog_template.h"

namespace Tamber_Resources {

DialogTemplate AboutDialogTemplate();  // 100
DialogTemplate MainDialogTemplate();   // 200
DialogTemplate CpuPageTemplate();          // 201
DialogTemplate MainboardPageTemplate();    // 202
DialogTemplate MemoryPageTemplate();       // 203
DialogTemplate MonitoringPageTemplate();   // 204
DialogTemplate LedPageTemplate();          // 205
DialogTemplate OverclockingPageTemplate(); // 206
DialogTemplate VoltagesPageTemplate();     // 207
DialogTemplate ProcessesPageTemplate();    // 208
DialogTemplate OptionsPageTemplate();      // 209

}  // namespace Tamber_Resources
