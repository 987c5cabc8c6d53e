#pragma once
// The file-open dialog, with a hook that lets tests pick the file instead of a person.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QFileDialog;
class QWidget;

namespace linkveil {

struct NameFilter
{
    QString label; // what the user sees, "HTML Files (*.htm, *.html)"
    QStringList patterns; // what it matches, "*.htm" and "*.html"
};

struct OpenFileRequest
{
    QString title;
    QList<NameFilter> filters; // the first one is selected at the start
    QString initialFolder; // the folder last picked from; empty: the home folder
};

class FileChooser
{
public:
    // The chosen existing file, or an empty text when the user cancelled.
    static QString getOpenFileName(QWidget* parent, const OpenFileRequest& request);
    // The dialog getOpenFileName() runs, not yet shown; the caller owns it.
    static QFileDialog* createOpenDialog(QWidget* parent, const OpenFileRequest& request);

    // Test hooks: the next getOpenFileName() shows nothing and returns this path
    // (empty for Cancel). Every request is recorded.
    static void setNextFileName(const QString& path);
    static std::optional<OpenFileRequest> takeLastRequest();
    static void reset();
};

} // namespace linkveil
