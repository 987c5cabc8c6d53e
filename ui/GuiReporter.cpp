#include "ui/GuiReporter.h"

#include "ui/MessageBox.h"

#include <QString>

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

} // namespace linkveil
