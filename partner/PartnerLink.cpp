/*
 * Keeps the partner link in one function-local string, filled from the branding block by
 * InitPartnerLink and emptied by ResetPartnerLink. It also opens addresses through a UrlOpener and
 * reports failures on request.
 */
#include "partner/BrandingBlock.h"
#include "partner/Partner.h"
#include "site/Reporter.h"

namespace linkveil {

namespace {

std::string& PartnerLinkStorage()
{
    static std::string link;
    return link;
}

constexpr char kBrowserFailed[]
    = "Unable to activate your Internet browser\n\nPlease activate your browser and enter the address:\n\n%s";

} // namespace

void InitPartnerLink()
{
    PartnerLinkStorage() = branding::PartnerLinkFromBlock(branding::BlockBytes());
}

const std::string& PartnerLink()
{
    return PartnerLinkStorage();
}

void ResetPartnerLink()
{
    PartnerLinkStorage().clear();
}

bool OpenInBrowser(const std::string& address, bool showFailure, UrlOpener& opener, Reporter& reporter)
{
    if (opener.open(address))
        return true;
    // The address fills the message's "%s" so the user can type it.
    if (showFailure)
        ShowErrorFormatted(reporter, kBrowserFailed, address);
    return false;
}

} // namespace linkveil
