#pragma once
// Answers a modal dialog of one class as soon as it is shown, and remembers what it showed,
// so a test can open it through the real code path without timers.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <functional>

template<class Dialog> class ModalWatcher : public QObject
{
public:
    struct Seen
    {
        QString title;
        QStringList labels;
        bool modal;
    };

    ModalWatcher() { qApp->installEventFilter(this); }
    ~ModalWatcher() override { qApp->removeEventFilter(this); }

    QList<Seen> seen;
    // What to do with the dialog once its loop runs; by default it is accepted.
    std::function<void(Dialog*)> answer;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<Dialog*>(object)) {
                Seen entry {dialog->windowTitle(), {}, false};
                for (const QLabel* label : dialog->template findChildren<QLabel*>())
                    entry.labels.append(label->text());
                entry.modal = dialog->isModal();
                seen.append(entry);
                // Queued: the dialog's own loop starts after this event.
                QMetaObject::invokeMethod(
                    dialog,
                    [this, dialog] {
                        if (answer)
                            answer(dialog);
                        else
                            dialog->accept();
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }
};
