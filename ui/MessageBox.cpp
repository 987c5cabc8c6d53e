#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QQueue>

namespace linkveil {

namespace {

bool g_unattended = false;
QQueue<QMessageBox::StandardButton> g_nextAnswers;
QList<MessageBox::Shown> g_shown;

// A question must be answered: QMessageBox would take Escape and the close box as No.
class CQuestionBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        if (!clickedButton()) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

QMessageBox::StandardButton DefaultAnswer(MessageBox::Kind kind)
{
    return kind == MessageBox::Kind::Question ? QMessageBox::No : QMessageBox::Ok;
}

} // namespace

QMessageBox* MessageBox::create(QWidget* parent, Kind kind, const QString& text)
{
    QMessageBox* box = nullptr;
    switch (kind) {
    case Kind::Error:
        box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Linkveil"), text, QMessageBox::Ok,
                              parent);
        break;
    case Kind::Information:
        box = new QMessageBox(QMessageBox::Information, QStringLiteral("Linkveil"), text, QMessageBox::Ok,
                              parent);
        break;
    case Kind::Question:
        box = new CQuestionBox(QMessageBox::Question, QStringLiteral("Linkveil"), text,
                               QMessageBox::Yes | QMessageBox::No, parent);
        box->setDefaultButton(QMessageBox::No);
        break;
    }
    // A box is answered, never minimized: minimizing the terms box, shown before the main
    // window, would leave no window at all. A question has no Cancel button, so it has no
    // close box either. The window flags are the whole set, so the window system adds none.
    Qt::WindowFlags flags
        = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (kind != Kind::Question)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    box->setWindowFlags(flags);
    if (kind != Kind::Question)
        box->setDefaultButton(QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    // Plain buttons as in the dialogs, where some styles would add stock pictures.
    for (QAbstractButton* button : box->buttons())
        button->setIcon(QIcon());
    return box;
}

QMessageBox::StandardButton MessageBox::show(QWidget* parent, Kind kind, const QString& text)
{
    if (g_unattended) {
        g_shown.append({kind, text});
        return g_nextAnswers.isEmpty() ? DefaultAnswer(kind) : g_nextAnswers.dequeue();
    }

    QScopedPointer<QMessageBox> box(create(parent, kind, text));
    // Inside an Update run the wait cursor is on; the box itself takes the arrow.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const auto answer = static_cast<QMessageBox::StandardButton>(box->exec());
    if (busy)
        QApplication::restoreOverrideCursor();
    return answer == QMessageBox::NoButton ? DefaultAnswer(kind) : answer;
}

void MessageBox::setUnattended(bool unattended)
{
    g_unattended = unattended;
    g_nextAnswers.clear();
    g_shown.clear();
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer)
{
    g_nextAnswers.enqueue(answer);
}

QList<MessageBox::Shown> MessageBox::takeShown()
{
    QList<Shown> shown;
    shown.swap(g_shown);
    return shown;
}

} // namespace linkveil
