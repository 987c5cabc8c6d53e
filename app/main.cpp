// linkveil: the desktop program, one modal dialog for the whole run.
#include "app/LinkMaskApp.h"
#include "app/StartOptions.h"
#include "ui/LinkMaskDlg.h"

#include <cstdio>
#include <optional>

namespace {

using linkveil::StartRequest;

// Help and version on standard output; 1 when it could not be written.
std::optional<int> AnswerWithoutWindow(StartRequest::Action action)
{
    QString text;
    if (action == StartRequest::Action::Help)
        text = linkveil::StartHelpText();
    else if (action == StartRequest::Action::Version)
        text = linkveil::StartVersionText();
    else
        return std::nullopt;
    const QByteArray bytes = text.toLocal8Bit();
    const bool written
        = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size());
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Before the application object, which connects to the display.
    if (const std::optional<int> status = AnswerWithoutWindow(linkveil::EarlyStartAction(argc, argv)))
        return *status;

    linkveil::CLinkMaskApp app(argc, argv);
    // Qt has taken its own options (-style, -platform...) out of the arguments by now.
    const StartRequest request = linkveil::ParseStartArguments(QCoreApplication::arguments().mid(1));
    if (request.action == StartRequest::Action::UsageError) {
        const QByteArray text = (QStringLiteral("linkveil: ") + request.problem + QLatin1Char('\n')
                                 + linkveil::StartUsageText())
                                    .toLocal8Bit();
        std::fputs(text.constData(), stderr);
        return linkveil::kExitStartUsage;
    }
    if (const std::optional<int> status = AnswerWithoutWindow(request.action))
        return *status;

    linkveil::CLinkMaskDlg dialog;
    if (!request.page.isEmpty())
        dialog.setStartPage(request.page);
    dialog.DoModal();
    return 0;
}
