#pragma once

#include <filesystem>

// Where the program's own files live (profiles beside the executable). Tests
// and the simulated machine set another path; by default it is the running
// executable.
namespace Orlo_Utility {

// The executable's full path; empty when it cannot be found.
std::filesystem::path GetExecutablePath();

// Replaces the path GetExecutablePath answers; an empty path restores the
// running executable's.
void SetExecutablePath(const std::filesystem::path& path);

}  // namespace Orlo_Utility
