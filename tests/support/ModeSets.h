#pragma once
// The link modes as the engine tests run them: named sets of options, and a stand-in for
// the site layer's redirect callback that gives every kind of answer. Shared by the case
// tables, the differential test and the fuzz target.

#include "rewrite/InsertedText.h"
#include "rewrite/LinkMask.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace linkveil::testing {

// FNV-1a, so the same address gives the same answer on every run and machine.
inline std::uint32_t AddressHash(std::string_view address)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : address)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

inline std::string Hex(std::uint32_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(8, '0');
    for (int k = 7; k >= 0; --k, value >>= 4)
        text[static_cast<std::size_t>(k)] = digits[value & 15];
    return text;
}

// A redirect page per address, "go/HASH.html"; one address in eight is left to the
// default treatment, and one in eight gets a value no href may take.
inline std::optional<std::string> FakeRedirect(std::string_view fullAddress)
{
    const std::uint32_t hash = AddressHash(fullAddress);
    switch (hash % 8) {
    case 0:
        return std::nullopt;
    case 1:
        return "go/" + Hex(hash) + " x.html";
    default:
        return "go/" + Hex(hash) + ".html";
    }
}

// Every address gets its redirect page: the answer the case tables pin.
inline std::optional<std::string> AlwaysRedirect(std::string_view fullAddress)
{
    return "go/" + Hex(AddressHash(fullAddress)) + ".html";
}

struct ModeSet
{
    const char* name;
    bool shortLinks;
    bool sponsored;
    bool redirect;
};

inline constexpr ModeSet kModeSets[] = {
    {"short", true, false, false},    {"sponsored", false, true, false},
    {"redirect", false, false, true}, {"shortSponsored", true, true, false},
    {"all", true, true, true},
};

inline PassOptions OptionsFor(const ModeSet& modes, bool php,
                              std::optional<std::string> (*redirect)(std::string_view) = &FakeRedirect)
{
    PassOptions options;
    options.php = php;
    options.shortLinks = modes.shortLinks;
    options.sponsored = modes.sponsored;
    if (modes.redirect)
        options.redirect = redirect;
    return options;
}

// Whether the page already holds the handlers' text right after "--". The pass writes that
// only into a tag that ended with "-->", so the modes read such "--" as the end of a comment
// that the earlier run saw, and the pass without modes does not. Written there by hand, the
// two readings can differ on what they take earlier in the page, and the page cannot tell
// which it was: the rules that tie the modes to a run without them (same bytes after such a
// run, none changed by one after) are not claimed for such pages; every other rule is.
inline bool HoldsHandlersAfterDashes(std::string_view page)
{
    return page.find("--" + std::string(kInsertedBefore)) != std::string_view::npos;
}

} // namespace linkveil::testing
