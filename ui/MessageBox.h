#pragma once
// The program's message boxes, always captioned "Linkveil": error (critical icon, OK),
// information (OK) and question (Yes/No, No the default, no close box, Escape ignored).
// None can be minimized.
// Tests can answer boxes without showing them, like a person would.

#include <QList>
#include <QMessageBox>
#include <QString>

namespace linkveil {

class MessageBox
{
public:
    enum class Kind { Error, Information, Question };

    struct Shown
    {
        Kind kind;
        QString text;
    };

    // Shows a modal box and returns the button pressed (OK, Yes or No).
    static QMessageBox::StandardButton show(QWidget* parent, Kind kind, const QString& text);
    // The box that show() runs, not yet shown; the caller owns it.
    static QMessageBox* create(QWidget* parent, Kind kind, const QString& text);

    // Test hooks. Unattended: no box is shown; each answers with the next queued answer,
    // or with its default button (OK, or No for a question) when none is queued. Every box
    // is recorded.
    static void setUnattended(bool unattended);
    static void setNextAnswer(QMessageBox::StandardButton answer);
    static QList<Shown> takeShown();
};

} // namespace linkveil
