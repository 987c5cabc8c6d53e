#pragma once
// Names and credit lines the dialogs and their pictures share.

namespace linkveil::texts {

inline constexpr char kMaker[] = "Quorvane Software";
inline constexpr char kPartner[] = "Ambergate Publishing";
inline constexpr char kVersionLine[] = "Linkveil - Version 1.0";
inline constexpr char kMakerCredit[] = "Written by Quorvane Software. All rights reserved.";
inline constexpr char kPartnerCredit[] = "Made for the members of Ambergate Publishing";

} // namespace linkveil::texts
