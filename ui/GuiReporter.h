#pragma once
// Reporters for the dialog: every message becomes a "Linkveil" message box, and one run of
// Update or Undo changes adds what only the dialog's user needs to the boxes it ends with.

#include "site/Reporter.h"

#include <string>

class QWidget;

namespace linkveil {

struct UpdateOptions;

class MessageBoxReporter : public Reporter
{
public:
    explicit MessageBoxReporter(QWidget* parent);

    void error(const std::string& text) override;
    void information(const std::string& text) override;
    bool question(const std::string& text) override;

private:
    QWidget* m_parent;
};

// Passes every message of one run on to `boxes`. The summary gains a line naming the
// redirect folder the run wrote (Update) or removed (undo), when the run was told to note
// it; the refusal of a site with too many items gains the limit, when it is not the default.
// With neither, every text goes on unchanged.
class RunReporter : public Reporter
{
public:
    RunReporter(Reporter& boxes, int maxItems);

    // The run's options with a callback that notes the redirect folder an Update writes, or
    // the one an undo removes; callbacks the options already held are still called.
    // Without noteFolder, the options as they are.
    UpdateOptions watch(const UpdateOptions& options, bool noteFolder);

    void error(const std::string& text) override;
    void information(const std::string& text) override;
    bool question(const std::string& text) override;
    void failure(const Failure& failure) override;

private:
    Reporter& m_boxes;
    int m_maxItems;
    std::string m_folderWritten;
    std::string m_folderRemoved;
};

// "more than 1 item", "more than 500 items".
std::string MoreThanItems(int limit);

} // namespace linkveil
