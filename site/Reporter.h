#pragma once
// How everything below the dialog talks to the user: a message box in the GUI,
// stderr/stdout in the command line, a recorder in the tests.

#include <string>

namespace linkveil {

class Reporter
{
public:
    virtual ~Reporter() = default;
    virtual void error(const std::string& text) = 0;
    virtual void information(const std::string& text) = 0;
    // Yes/No, No the default; true for Yes.
    virtual bool question(const std::string& text) = 0;
};

// Formats a pattern holding one "%s" with text in its place.
std::string FormatMessage(const std::string& pattern, const std::string& text);

// Shows FormatMessage(pattern, text) as an error.
void ShowErrorFormatted(Reporter& reporter, const std::string& pattern, const std::string& text);

} // namespace linkveil
