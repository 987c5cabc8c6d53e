#include "ui/FileChooser.h"

#include <QAbstractFileIconProvider>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

namespace linkveil {

namespace {

std::optional<QString> g_nextFileName;
std::optional<OpenFileRequest> g_lastRequest;

// Qt reads a filter's patterns from its label, split at blanks: "(*.htm, *.html)" would
// give "*.htm," and hide every .htm file, and "*.*" hides files without a dot. The
// patterns are therefore set on the dialog's model from our own table.
void ApplyPatterns(QFileDialog* dialog, const OpenFileRequest& request, const QString& label)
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

// Where the dialog opens: the stored folder, or the nearest folder above it that still
// exists (a folder that is gone would be taken for a file name to fill in), or the home
// folder when nothing is stored or nothing of it is left.
QString StartingFolder(const QString& stored)
{
    if (stored.isEmpty())
        return QDir::homePath();
    QString folder = stored;
#ifdef Q_OS_WIN
    // A drive alone, as "C:" is stored, means that drive's root folder here.
    if (folder.size() == 2 && folder.at(1) == QLatin1Char(':'))
        folder += QLatin1Char('/');
#endif
    folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return QDir::homePath();
        folder = parent;
    }
    return folder;
}

// What the Size, Type and Date columns may have to show, at their widest.
QStringList SizeSamples()
{
    const QLocale locale = QLocale::system();
    QStringList samples;
    for (qint64 unit = 1; unit <= Q_INT64_C(1) << 40; unit <<= 10)
        samples << locale.formattedDataSize(unit * 1000 - 1);
    return samples;
}

QStringList TypeSamples(const QFileDialog* dialog, const OpenFileRequest& request, const QString& folder)
{
    QStringList samples;
    const auto* model = dialog->findChild<QFileSystemModel*>();
    const QAbstractFileIconProvider* icons = model ? model->iconProvider() : nullptr;
    if (!icons)
        return samples;
    samples << icons->type(QFileInfo(folder));
    // Files are described by their kind, found from their extension.
    const QMimeDatabase kinds;
    for (const NameFilter& filter : request.filters) {
        for (const QString& pattern : filter.patterns) {
            if (pattern.startsWith(QLatin1String("*.")))
                samples << kinds
                               .mimeTypeForFile(QStringLiteral("page") + pattern.mid(1),
                                                QMimeDatabase::MatchExtension)
                               .comment();
        }
    }
    return samples;
}

QStringList DateSamples()
{
    const QLocale locale = QLocale::system();
    QStringList samples;
    for (int month = 1; month <= 12; ++month)
        samples << locale.toString(QDateTime(QDate(2000, month, 28), QTime(22, 58, 58)),
                                   QLocale::ShortFormat);
    return samples;
}

// Qt sizes the detail view's Size, Type and Date columns for short English texts and the
// dialog for less than all four columns. When the dialog is first shown (its fonts and
// layout settled), each column is widened to what it will show and the dialog with them,
// within the screen; the name column keeps Qt's generous width.
class ColumnFitter : public QObject
{
public:
    ColumnFitter(QFileDialog* dialog, QList<QStringList> samples)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_samples(std::move(samples))
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show) {
            m_dialog->removeEventFilter(this);
            fit();
        }
        return false;
    }

private:
    void fit()
    {
        auto* tree = m_dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!tree)
            return;
        QHeaderView* header = tree->header();
        const QFontMetrics metrics(tree->font());
        // The item's text margins, and a character to spare.
        const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1)
            + metrics.averageCharWidth();
        for (int column = 1; column < header->count() && column <= m_samples.size(); ++column) {
            int wanted = header->sectionSizeHint(column);
            for (const QString& sample : m_samples.at(column - 1))
                wanted = qMax(wanted, metrics.horizontalAdvance(sample) + margins);
            if (header->sectionSize(column) < wanted)
                header->resizeSection(column, wanted);
        }
        // Room for the scroll bar a long folder brings.
        const int scrollBar = tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
        const int shortBy = header->length() + scrollBar - tree->viewport()->width();
        if (shortBy <= 0)
            return;
        int width = m_dialog->width() + shortBy;
        if (const QScreen* screen = m_dialog->screen())
            width = qMin(width, screen->availableGeometry().width());
        m_dialog->resize(qMax(width, m_dialog->width()), m_dialog->height());
    }

    QFileDialog* m_dialog;
    QList<QStringList> m_samples; // for the Size, Type and Date columns
};

} // namespace

QFileDialog* FileChooser::createOpenDialog(QWidget* parent, const OpenFileRequest& request)
{
    const QString folder = StartingFolder(request.initialFolder);
    auto* dialog = new QFileDialog(parent, request.title, folder);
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
        ApplyPatterns(dialog, request, labels.first());
    }
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog, request](const QString& label) { ApplyPatterns(dialog, request, label); });
    new ColumnFitter(dialog, {SizeSamples(), TypeSamples(dialog, request, folder), DateSamples()});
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
