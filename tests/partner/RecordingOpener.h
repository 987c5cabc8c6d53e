#pragma once
// Stands in for the platform's "open": records every address and accepts or refuses it.

#include "partner/Partner.h"

#include <string>
#include <vector>

namespace linkveil::testing {

class RecordingOpener : public UrlOpener
{
public:
    explicit RecordingOpener(bool accept = true)
        : accept(accept)
    {
    }
    bool open(const std::string& address) override
    {
        opened.push_back(address);
        return accept;
    }

    bool accept;
    std::vector<std::string> opened;
};

} // namespace linkveil::testing
