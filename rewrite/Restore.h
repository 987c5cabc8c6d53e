#pragma once
// Reading back what the pass wrote into one tag: which of its blocks it carries, the tag as
// it was before, and whether the pass, run again on that, writes exactly this tag. Shared
// by undo and listing. Internal to rewrite/.

#include "rewrite/AnchorScan.h"
#include "rewrite/LinkMask.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linkveil::restore {

enum class Shape { Masked, ShortLink, Redirect };

// A part of the page that restoring a tag replaces: from..to by `with`.
struct Cut
{
    std::size_t from = 0;
    std::size_t to = 0;
    std::string_view with;
};

struct Found
{
    bool restorable = false;
    std::string_view why; // when not
    Shape shape = Shape::Masked;
    std::string_view hrefAsWritten; // the href value the tag has now, quotes off
    std::string_view full; // the full address: the href value it had
    std::string shortAddress; // as the handlers show it (when listing)
    // What restores the tag, in page order; `with` points into the page, into static text
    // or (a redirect link's full address) into the restorer, until its next Examine.
    Cut cuts[3];
    std::size_t cutCount = 0;
};

using Resolve = std::function<std::optional<std::string>(std::string_view href)>;

class Restorer
{
public:
    Restorer(std::string_view page, bool php);

    // For an anchor the scan calls Processed. A redirect link's full address comes from
    // `resolve` (none: unknown); when listing, the full address is not needed, and the
    // check stands in one with the same short address.
    Found Examine(const scan::Seen& seen, const Resolve* resolve, bool listing);

private:
    // The rest, once the block's mode part is read: x is where it begins.
    Found Finish(const scan::Seen& seen, Found found, std::size_t x, const Resolve* resolve, bool listing);
    bool EndsWith(std::size_t s, std::size_t at, std::string_view what) const;

    std::string_view m_page;
    PassOptions m_options; // without redirect links
    PassOptions m_redirecting; // with, answering m_target
    std::string m_target; // the href value the pass is to give the redirect link
    std::string m_full; // a redirect link's full address
    std::string m_tag;
    scan::TagCheck m_check;
};

// Takes out of `leftAlone` (the handlers' positions of tags with an anchor left alone) the
// tags that `restored` holds: a tag holds several "<a", and one the pass did not take (in a
// script, say) may come before the one it took. Both lists are in page order.
void DropRestored(std::vector<std::size_t>& leftAlone, const std::vector<std::size_t>& restored);

// The short address as the handlers show it, from its raw bytes: lower-cased, line ends
// left out.
std::string ShortAddressOf(std::string_view raw);

} // namespace linkveil::restore
