// A second (and third) program instance for the settings concurrency test. Once the file GO
// exists it stores ENTRY COUNT times, each a value of the same width, so every version of
// the store has the same size; after each write it reads OTHER, the entry another instance
// is writing, which must never go back to an older value.
//
// settings_writer STORE-FOLDER ENTRY PREFIX COUNT GO OTHER
// Exit status: 0 done, 1 bad arguments, 2 a write failed, 3 OTHER went back, 4 no GO.

#include "settings/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QThread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 7)
        return 1;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, arguments.at(1));
    const QString entry = arguments.at(2);
    const QString prefix = arguments.at(3);
    const int count = arguments.at(4).toInt();
    const QString other = arguments.at(6);

    for (int waited = 0; !QFile::exists(arguments.at(5)); ++waited) {
        if (waited > 60000)
            return 4;
        QThread::msleep(1);
    }
    QString seen;
    for (int i = 0; i < count; ++i) {
        if (!linkveil::WriteProfileString(QStringLiteral("LU"), entry, prefix + QString::asprintf("%05d", i)))
            return 2;
        const QString now = linkveil::GetProfileString(QStringLiteral("LU"), other, QString());
        if (now < seen)
            return 3;
        seen = now;
    }
    return 0;
}
