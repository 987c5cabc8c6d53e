#pragma once
// The platform's "open": the default browser for a web address, the program registered for
// a local file. On Linux and other freedesktop systems that is xdg-open, run here so that its
// exit status says whether it worked; elsewhere Qt hands the address to the system.

#include "partner/Partner.h"

#include <QUrl>
#include <chrono>

namespace linkveil {

class DesktopOpener : public UrlOpener
{
public:
    // Long enough for any opener to report a failure; some keep running while the browser
    // runs, and one still running after this has started it.
    static constexpr std::chrono::milliseconds kDefaultPatience {3000};

    explicit DesktopOpener(std::chrono::milliseconds patience = kDefaultPatience);

    bool open(const std::string& address) override;

private:
    std::chrono::milliseconds m_patience;
};

// What is handed to the platform: a full local path as a file address, anything else as
// the address text itself, read tolerantly and without a scheme added.
QUrl UrlForAddress(const std::string& address);

} // namespace linkveil
