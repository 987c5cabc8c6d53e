/*
 * Builds the text shown for a failure: FormatMessage puts the subject in place of the pattern's
 * first "%s", and the default Reporter::failure shows that text as an error without the reason.
 */
#include "site/Reporter.h"

#include <cstring>

namespace linkveil {

void Reporter::failure(const Failure& failure)
{
    error(FormatMessage(failure.pattern, failure.subject));
}

std::string FormatMessage(const std::string& pattern, const std::string& text)
{
    const std::size_t slot = pattern.find("%s");
    if (slot == std::string::npos)
        return pattern;
    // Only the first "%s" is replaced; a pattern "Unable to scan %s" with "a/" gives "Unable to
    // scan a/".
    return pattern.substr(0, slot) + text + pattern.substr(slot + 2);
}

void ShowErrorFormatted(Reporter& reporter, const std::string& pattern, const std::string& text,
                        const std::string& reason)
{
    reporter.failure(Failure {pattern, text, reason});
}

std::string SystemReason(int error)
{
    // An errno of 0 gives "", the empty reason a Failure uses when the system said nothing.
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

} // namespace linkveil
