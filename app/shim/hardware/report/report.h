#pragma once
#include <string>
#include <string_view>
namespace Tamber_Hardware { std::string GetVersionInfoString(std::string_view name); }
