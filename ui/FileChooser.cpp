#include "ui/FileChooser.h"

#include <QFileDialog>
#include <QFileSystemModel>

namespace linkveil {

namespace {

std::optional<QString> g_nextFileName;
std::optional<OpenFileRequest> g_lastRequest;

// Qt reads a filter's patterns from its label, split at blanks: "(*.htm, *.html)" would
// give "*.htm," and hide every .htm file, and "*.*" hides files without a dot. The
// patterns are therefore set on the dialog's model from our own table.
void applyPatterns(QFileDialog* dialog, const OpenFileRequest& request, const QString& label)
{
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model)
        return;
    for (const NameFilter& filter : request.filters) {
        if (filter.label == label) {
            model->setNameFilters(filter.patterns);
            return;
        }
    }
}

} // namespace

QFileDialog* FileChooser::createOpenDialog(QWidget* parent, const OpenFileRequest& request)
{
    auto* dialog = new QFileDialog(parent, request.title, request.initialFolder);
    // Qt's own dialog, so the filters match what they say on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);

    QStringList labels;
    for (const NameFilter& filter : request.filters)
        labels.append(filter.label);
    dialog->setNameFilters(labels);
    if (!labels.isEmpty()) {
        dialog->selectNameFilter(labels.first());
        applyPatterns(dialog, request, labels.first());
    }
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog, request](const QString& label) { applyPatterns(dialog, request, label); });
    return dialog;
}

QString FileChooser::getOpenFileName(QWidget* parent, const OpenFileRequest& request)
{
    g_lastRequest = request;
    if (g_nextFileName) {
        const QString path = *g_nextFileName;
        g_nextFileName.reset();
        return path;
    }

    QScopedPointer<QFileDialog> dialog(createOpenDialog(parent, request));
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles().value(0);
}

void FileChooser::setNextFileName(const QString& path)
{
    g_nextFileName = path;
}

std::optional<OpenFileRequest> FileChooser::takeLastRequest()
{
    auto request = g_lastRequest;
    g_lastRequest.reset();
    return request;
}

void FileChooser::reset()
{
    g_nextFileName.reset();
    g_lastRequest.reset();
}

} // namespace linkveil
