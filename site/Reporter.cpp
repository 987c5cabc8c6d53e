#include "site/Reporter.h"

namespace linkveil {

std::string FormatMessage(const std::string& pattern, const std::string& text)
{
    const std::size_t slot = pattern.find("%s");
    if (slot == std::string::npos)
        return pattern;
    return pattern.substr(0, slot) + text + pattern.substr(slot + 2);
}

void ShowErrorFormatted(Reporter& reporter, const std::string& pattern, const std::string& text)
{
    reporter.error(FormatMessage(pattern, text));
}

} // namespace linkveil
