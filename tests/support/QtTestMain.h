#pragma once
// main() for the Qt tests: the real application object, offscreen, and a settings store in a
// temporary folder, so no test ever reads or writes the user's own settings.

#include "app/LinkMaskApp.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#define LINKVEIL_QTEST_MAIN(TestObject)                                                                      \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir home;                                                                                  \
        if (!home.isValid())                                                                                 \
            return 2;                                                                                        \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                  \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                         \
        QStandardPaths::setTestModeEnabled(true);                                                            \
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,                                    \
                           home.filePath(QStringLiteral("settings")));                                       \
        linkveil::CLinkMaskApp app(argc, argv);                                                              \
        TestObject test;                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

// A fresh, empty settings store for one test case.
class ScopedSettingsStore
{
public:
    ScopedSettingsStore() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path()); }
    QString path() const { return m_dir.path(); }
    // Where the store keeps its values.
    QString fileName() const
    {
        return QSettings(QStringLiteral("Quorvane Software"), QStringLiteral("Linkveil")).fileName();
    }
    // The store's raw text, for checking what was written and how.
    void writeRaw(const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(fileName()).path());
        QFile file(fileName());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    QStringList keys() const
    {
        QSettings store(QStringLiteral("Quorvane Software"), QStringLiteral("Linkveil"));
        return store.allKeys();
    }

private:
    QTemporaryDir m_dir;
};
