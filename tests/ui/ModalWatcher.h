#pragma once
// Answers a modal dialog of one class as soon as it is shown, and remembers what it showed,
// so a test can open it through the real code path without timers; MenuWatcher does the
// same for menus.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMenu>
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

// Closes every menu as soon as it shows, and remembers its entries (a separator as "-")
// and where it opened.
class MenuWatcher : public QObject
{
public:
    struct Seen
    {
        QStringList entries;
        QPoint position;
    };

    MenuWatcher() { qApp->installEventFilter(this); }
    ~MenuWatcher() override { qApp->removeEventFilter(this); }

    QList<Seen> seen;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* menu = qobject_cast<QMenu*>(object)) {
                Seen entry {{}, menu->pos()};
                for (const QAction* action : menu->actions())
                    entry.entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
                seen.append(entry);
                // Queued: the menu's own loop starts after this event.
                QMetaObject::invokeMethod(
                    menu, [menu] { menu->close(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }
};
