#pragma once

// Names for the resource ids the dialogs share. Pages use their own control
// ids as numbers, as their templates list them.

namespace Tamber_Resources {

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_MAIN = 200;

// Icons and bitmaps.
inline constexpr int IDR_MAINFRAME = 128;  // the program's icon
inline constexpr int IDB_LOGO = 300;       // the strip beside the tabs
inline constexpr int IDB_CPU_I5 = 301;
inline constexpr int IDB_CPU_I5_X = 302;
inline constexpr int IDB_CPU_I7 = 303;
inline constexpr int IDB_CPU_I7_X = 304;
inline constexpr int IDB_CPU_I9 = 305;
inline constexpr int IDB_CPU_I9_XE = 306;

// Strings.
inline constexpr int IDS_ABOUTBOX = 101;            // system-menu item of the About dialog
inline constexpr int IDS_CAPTURE_TIP = 102;         // tooltip of the capture button
inline constexpr int IDS_BCLK_TIP = 103;            // tooltip of the BCLK slider and its buttons
inline constexpr int IDS_LOAD_ON_STARTUP_KEY = 104; // settings key of "Load on startup"
inline constexpr int IDS_VOLTAGE_RANGE = 105;       // out-of-range message of the Voltages page

// Controls of the main dialog (template 200).
inline constexpr int IDC_LOGO = 1001;
inline constexpr int IDC_TAB = 1002;
inline constexpr int IDC_CAPTURE = 1003;
inline constexpr int IDC_VERSION = 1004;
inline constexpr int IDC_CAPTURE_PLACEHOLDER = 1005;
inline constexpr int IDC_PROCESSOR_LABEL = 1051;
inline constexpr int IDC_PROCESSOR_LIST = 1052;

// Controls of the About dialog (template 100).
inline constexpr int IDC_ABOUT_VERSION = 129;

}  // namespace Tamber_Resources
