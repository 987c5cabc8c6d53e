#pragma once
// The About box's version and credit lines.

namespace linkveil::texts {

inline constexpr char kVersionLine[] = "Linkveil - Version 1.0";
inline constexpr char kMakerCredit[] = "Written by Quorvane Software. All rights reserved.";
inline constexpr char kPartnerCredit[] = "Made for the members of Ambergate Publishing";

} // namespace linkveil::texts
