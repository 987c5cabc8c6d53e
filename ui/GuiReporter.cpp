#include "ui/GuiReporter.h"

#include "site/Messages.h"
#include "site/Paths.h"
#include "site/SiteFileList.h"
#include "site/Update.h"
#include "ui/MessageBox.h"

#include <QString>
#include <cstring>

namespace linkveil {

namespace {

// Messages carry paths in the native 8-bit encoding.
QString FromNative(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

MessageBoxReporter::MessageBoxReporter(QWidget* parent)
    : m_parent(parent)
{
}

void MessageBoxReporter::error(const std::string& text)
{
    MessageBox::show(m_parent, MessageBox::Kind::Error, FromNative(text));
}

void MessageBoxReporter::information(const std::string& text)
{
    MessageBox::show(m_parent, MessageBox::Kind::Information, FromNative(text));
}

bool MessageBoxReporter::question(const std::string& text)
{
    return MessageBox::show(m_parent, MessageBox::Kind::Question, FromNative(text)) == QMessageBox::Yes;
}

RunReporter::RunReporter(Reporter& boxes, int maxItems)
    : m_boxes(boxes)
    , m_maxItems(maxItems)
{
}

UpdateOptions RunReporter::watch(const UpdateOptions& options, bool noteFolder)
{
    UpdateOptions watched = options;
    if (!noteFolder)
        return watched;
    if (!options.undo) {
        watched.fileWritten
            = [this, earlier = options.fileWritten](const std::string& path, const char* what) {
                  // The rules files lie in the site folder itself; pages and map in the redirect folder.
                  if (std::strcmp(what, "redirect page") == 0 || std::strcmp(what, "redirect map") == 0)
                      m_folderWritten = FolderOfPathNoSlash(path);
                  if (earlier)
                      earlier(path, what);
              };
        return watched;
    }
    // An undo that keeps the folder (a page still names one of its pages) rewrites its map:
    // only the folder's removal is news.
    watched.fileRemoved = [this, earlier = options.fileRemoved](const std::string& path, const char* what) {
        if (std::strcmp(what, "redirect folder") == 0)
            m_folderRemoved = path;
        if (earlier)
            earlier(path, what);
    };
    return watched;
}

void RunReporter::error(const std::string& text)
{
    m_boxes.error(text);
}

void RunReporter::information(const std::string& text)
{
    // The summary ends the run: every file it wrote or removed has been reported by now.
    std::string summary = text;
    if (!m_folderWritten.empty())
        summary += "\n\nRedirect folder written, to upload with the site: " + m_folderWritten;
    if (!m_folderRemoved.empty())
        summary += "\n\nRedirect folder removed: " + m_folderRemoved;
    m_boxes.information(summary);
}

bool RunReporter::question(const std::string& text)
{
    return m_boxes.question(text);
}

void RunReporter::failure(const Failure& failure)
{
    if (failure.pattern == messages::kTooManyFiles && m_maxItems != kMaxSiteEntries) {
        m_boxes.error(FormatMessage(failure.pattern, failure.subject) + "\n\n(" + MoreThanItems(m_maxItems)
                      + ", the largest site set in Options)");
        return;
    }
    m_boxes.failure(failure);
}

std::string MoreThanItems(int limit)
{
    return "more than " + std::to_string(limit) + (limit == 1 ? " item" : " items");
}

} // namespace linkveil
