#pragma once
// The partner link (from the branding block), opening addresses and files in the user's
// browser, and the help page. What the main dialog uses of the partner feature.

#include <string>

namespace linkveil {

class Reporter;

// Reads the branding block and sets PartnerLink(); every block gives a link.
void InitPartnerLink();
// The address the banners open and the help page links to; empty before InitPartnerLink().
const std::string& PartnerLink();
// Back to the start-up state, an empty link, for a process that runs the set-up more than
// once (the tests do, in any order).
void ResetPartnerLink();

// The platform's "open": hands a web address to the default browser, or the full path of a
// local file to the program registered for it. True when the platform accepted it.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const std::string& address) = 0;
};

// Opens the address through the opener, unchanged. On failure, with showFailure, tells the
// user to start the browser and type the address; false either way.
bool OpenInBrowser(const std::string& address, bool showFailure, UrlOpener& opener, Reporter& reporter);

// The Help command. The first call (empty pagePath) chooses where the two help files go;
// later calls reuse those paths. Writes the page with the partner link and its picture, and
// opens the page; a failure ends in "Unable to show help through your Internet browser".
void ShowHelpPage(std::string& pagePath, std::string& picturePath, const std::string& partnerLink,
                  UrlOpener& opener, Reporter& reporter);

// Deletes the help files of earlier Help commands; failures are ignored.
void DeleteHelpFiles(const std::string& pagePath, const std::string& picturePath);

} // namespace linkveil
