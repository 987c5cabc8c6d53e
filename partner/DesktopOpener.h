#pragma once
// The platform's "open" through Qt: the default browser for a web address, the program
// registered for a local file (on Linux both go through xdg-open).

#include "partner/Partner.h"

#include <QUrl>

namespace linkveil {

class CDesktopOpener : public UrlOpener
{
public:
    bool open(const std::string& address) override;
};

// What is handed to the platform: a full local path as a file address, anything else as
// the address text itself, read tolerantly and without a scheme added.
QUrl UrlForAddress(const std::string& address);

} // namespace linkveil
