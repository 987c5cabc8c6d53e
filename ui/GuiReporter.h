#pragma once
// Reporter for the dialog: every message becomes a "Linkveil" message box.

#include "site/Reporter.h"

class QWidget;

namespace linkveil {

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

} // namespace linkveil
