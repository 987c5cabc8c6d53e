#pragma once
// A small page with one affiliate link, and the same page as a rewrite leaves it, for tests
// that care about what happens to a page rather than how it is rewritten.

#include <string>

namespace linkveil::testing {

inline const std::string kAffiliatePage = "<p><a href=\"http://shop.example.com/buy.php?id=7\">Buy</a></p>\n";

inline std::string RewrittenAffiliatePage()
{
    std::string page = kAffiliatePage;
    page.replace(page.find("\">Buy"), 2,
                 "\" onMouseOver=\"window.status='http://shop.example.com';return true;\" "
                 "onMouseOut=\"window.status=' ';return true;\">");
    return page;
}

} // namespace linkveil::testing
