#pragma once
// linkveil's command line: --help and --version, answered before any window system is
// touched, and an optional PAGE to start with.

#include <QString>
#include <QStringList>

namespace linkveil {

// linkveil's exit statuses besides 0.
inline constexpr int kExitStartUsage = 2;

struct StartRequest
{
    enum class Action {
        Run, // open the window
        Help,
        Version,
        UsageError, // problem says what is wrong
    };
    Action action = Action::Run;
    QString page; // as given; empty when none was
    QString problem;
};

// Help or Version when an argument before "--" asks for it (help first), else Run. Needs no
// application object, so it works where no display can be reached.
StartRequest::Action EarlyStartAction(int argc, const char* const* argv);

// The arguments left once the application object took Qt's own (-style, -platform...),
// without the program's name.
StartRequest ParseStartArguments(const QStringList& arguments);

QString StartHelpText();
QString StartVersionText();
// The usage lines that follow a usage error's message.
QString StartUsageText();

} // namespace linkveil
