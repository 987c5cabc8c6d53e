#include "ui/GuiReporter.h"

#include "ui/MessageBox.h"

#include <QString>

namespace linkveil {

namespace {

// Messages carry paths in the native 8-bit encoding.
QString fromNative(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CMessageBoxReporter::CMessageBoxReporter(QWidget* parent)
    : m_parent(parent)
{
}

void CMessageBoxReporter::error(const std::string& text)
{
    MessageBox::show(m_parent, MessageBox::Kind::Error, fromNative(text));
}

void CMessageBoxReporter::information(const std::string& text)
{
    MessageBox::show(m_parent, MessageBox::Kind::Information, fromNative(text));
}

bool CMessageBoxReporter::question(const std::string& text)
{
    return MessageBox::show(m_parent, MessageBox::Kind::Question, fromNative(text)) == QMessageBox::Yes;
}

} // namespace linkveil
