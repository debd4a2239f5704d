// The version the start-up box, STATUS and --version show.
#pragma once

#include <string_view>

inline constexpr std::string_view kVersionText = "0.01";
inline constexpr char kRevisionMark = 'a';
inline constexpr std::string_view kReleaseDate = "21 December 2026";
