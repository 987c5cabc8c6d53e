#pragma once
// How everything below the dialog talks to the user: a message box in the GUI,
// stderr/stdout in the command line, a recorder in the tests.

#include <string>

namespace linkveil {

// A failure about a file or folder. The dialog shows FormatMessage(pattern, subject), the
// text users know; a console can add the system's reason and name the subject safely.
struct Failure
{
    std::string pattern; // the message, with one "%s" for the subject, or none
    std::string subject; // a path or folder in native bytes; "" when the pattern has no "%s"
    std::string reason; // what the system said (strerror), or "" when it said nothing
};

class Reporter
{
public:
    virtual ~Reporter() = default;
    virtual void error(const std::string& text) = 0;
    virtual void information(const std::string& text) = 0;
    // Yes/No, No the default; true for Yes.
    virtual bool question(const std::string& text) = 0;
    // A failure with its parts; by default the formatted text as an error.
    virtual void failure(const Failure& failure);
};

// Formats a pattern holding one "%s" with text in its place.
std::string FormatMessage(const std::string& pattern, const std::string& text);

// Reports Failure{pattern, text, reason}.
void ShowErrorFormatted(Reporter& reporter, const std::string& pattern, const std::string& text,
                        const std::string& reason = {});

// The system's text for an errno value ("No space left on device").
std::string SystemReason(int error);

} // namespace linkveil
