#pragma once
// The About box's version and credit lines.

#include "Version.h"

namespace linkveil::texts {

inline constexpr char kVersionLine[] = "Linkveil - Version " LINKVEIL_VERSION;
inline constexpr char kMakerCredit[] = "Written by Quorvane Software. All rights reserved.";
inline constexpr char kPartnerCredit[] = "Made for the members of Ambergate Publishing";

} // namespace linkveil::texts
