/*
 * Tests the settings store through ReadSetting and WriteSetting and through the application's
 * profile calls, which must reach the same values. Each test makes a ScopedSettingsStore, which
 * gives it a fresh store file in a test folder. The tests cover defaults on an empty store, reads
 * that add nothing, and integer and text values that round trip and are kept as plain INI entries
 * under [LU]. Stored values of the wrong type, outside that section, or in a corrupt file read as
 * defaults, and the store still takes writes afterwards.
 */
#include "app/Settings.h"

#include "app/LinkMaskApp.h"
#include "support/QtTestMain.h"

#include <QtTest>

using namespace linkveil;

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void applicationIdentity();
    void applicationProfileCallsReachTheSameStore();
    void storeLivesInTheTestFolder();
    void emptyStoreReadsDefaults_data();
    void emptyStoreReadsDefaults();
    void readsCreateNothing();
    void valuesRoundTripWithTheirTypes();
    void storedValueOfAnotherTypeReadsDefault_data();
    void storedValueOfAnotherTypeReadsDefault();
    void corruptStoreReadsDefaultsAndStillTakesWrites();
};

void SettingsTest::applicationIdentity()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Linkveil"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quorvane Software"));
    QVERIFY(CLinkMaskApp::instance() != nullptr);
}

// Section "LU" with an entry name addresses the same value as the matching settings:: key. An
// entry never written returns the caller's default, here 7.
void SettingsTest::applicationProfileCallsReachTheSameStore()
{
    ScopedSettingsStore store;
    CLinkMaskApp* app = CLinkMaskApp::instance();
    QVERIFY(app->WriteProfileInt(QStringLiteral("LU"), QStringLiteral("WholeSite"), 0));
    QVERIFY(app->WriteProfileString(QStringLiteral("LU"), QStringLiteral("InitDir"), QStringLiteral("/site")));
    QCOMPARE(ReadSetting(settings::kWholeSite), 0);
    QCOMPARE(ReadSetting(settings::kInitDir), QStringLiteral("/site"));
    QCOMPARE(app->GetProfileInt(QStringLiteral("LU"), QStringLiteral("Terms"), 7), 7);
    QCOMPARE(app->GetProfileString(QStringLiteral("LU"), QStringLiteral("InitDir"), QString()),
             QStringLiteral("/site"));
}

void SettingsTest::storeLivesInTheTestFolder()
{
    ScopedSettingsStore store;
    QVERIFY(WriteSetting(settings::kTerms, 1));
    // The file must lie inside the store's folder and hold only the one key written.
    QVERIFY2(store.fileName().startsWith(store.path()), qPrintable(store.fileName()));
    QVERIFY(QFile::exists(store.fileName()));
    QCOMPARE(store.keys(), QStringList {QStringLiteral("LU/Terms")});
}

void SettingsTest::emptyStoreReadsDefaults_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("Terms") << "Terms" << QVariant(0);
    QTest::newRow("WholeSite") << "WholeSite" << QVariant(1);
    QTest::newRow("FileName") << "FileName" << QVariant(QString());
    QTest::newRow("InitDir") << "InitDir" << QVariant(QString());
}

void SettingsTest::emptyStoreReadsDefaults()
{
    QFETCH(QString, entry);
    QFETCH(QVariant, expected);
    ScopedSettingsStore store;
    // The entry name picks the typed key to read, and InitDir takes any other name. Wrapping in
    // QVariant lets int and text rows share one column.
    const QVariant read = entry == QLatin1String("Terms") ? QVariant(ReadSetting(settings::kTerms))
        : entry == QLatin1String("WholeSite")             ? QVariant(ReadSetting(settings::kWholeSite))
        : entry == QLatin1String("FileName")              ? QVariant(ReadSetting(settings::kFileName))
                                                          : QVariant(ReadSetting(settings::kInitDir));
    QCOMPARE(read, expected);
}

void SettingsTest::readsCreateNothing()
{
    ScopedSettingsStore store;
    ReadSetting(settings::kTerms);
    ReadSetting(settings::kFileName);
    // Reading must not write defaults into the store.
    QVERIFY(store.keys().isEmpty());
}

void SettingsTest::valuesRoundTripWithTheirTypes()
{
    ScopedSettingsStore store;
    // Blanks, a comma and brackets are characters the INI format treats specially, so they must
    // come back unchanged.
    const QString path = QStringLiteral("/home/me/my site, draft/index [1].html");
    QVERIFY(WriteSetting(settings::kWholeSite, 0));
    QVERIFY(WriteSetting(settings::kTerms, -7));
    QVERIFY(WriteSetting(settings::kFileName, path));
    QVERIFY(WriteSetting(settings::kInitDir, QStringLiteral("/home/me/my site, draft")));

    QCOMPARE(ReadSetting(settings::kWholeSite), 0);
    QCOMPARE(ReadSetting(settings::kTerms), -7);
    QCOMPARE(ReadSetting(settings::kFileName), path);
    QCOMPARE(ReadSetting(settings::kInitDir), QStringLiteral("/home/me/my site, draft"));

    // Integers are stored as numbers under the section, not as quoted texts.
    QFile file(store.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY2(content.contains("[LU]"), content.constData());
    QVERIFY2(content.contains("WholeSite=0\n"), content.constData());
    QVERIFY2(content.contains("Terms=-7\n"), content.constData());
}

void SettingsTest::storedValueOfAnotherTypeReadsDefault_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("wholeSite");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain values") << QByteArray("WholeSite=0\nFileName=/site/a.htm\n") << 0 << "/site/a.htm";
    // Only the type is checked, not the range: 5 comes back as 5.
    QTest::newRow("out-of-range number") << QByteArray("WholeSite=5\n") << 5 << "";
    QTest::newRow("text for a number") << QByteArray("WholeSite=yes\n") << 1 << "";
    // Too large for an int, so it reads the default 1 and is not cut to 32 bits.
    QTest::newRow("number beyond 32 bits") << QByteArray("WholeSite=4294967296\n") << 1 << "";
    QTest::newRow("empty number") << QByteArray("WholeSite=\n") << 1 << "";
    QTest::newRow("list for a text") << QByteArray("FileName=a, b\n") << 1 << "";
    QTest::newRow("bytes for a text") << QByteArray("FileName=@ByteArray(/x.htm)\n") << 1 << "";
    QTest::newRow("invalid marker") << QByteArray("WholeSite=@Invalid()\nFileName=@Invalid()\n") << 1 << "";
    QTest::newRow("values outside the section")
        << QByteArray("[General]\nWholeSite=0\nFileName=/x.htm\n") << 1 << "";
}

void SettingsTest::storedValueOfAnotherTypeReadsDefault()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, wholeSite);
    QFETCH(QString, fileName);
    ScopedSettingsStore store;
    // Content not starting with a section header is put under [LU]. Content that does is written
    // as given, so the last row's values lie under [General] and read as defaults.
    store.writeRaw(stored.startsWith('[') ? stored : "[LU]\n" + stored);
    QCOMPARE(ReadSetting(settings::kWholeSite), wholeSite);
    QCOMPARE(ReadSetting(settings::kFileName), fileName);
}

void SettingsTest::corruptStoreReadsDefaultsAndStillTakesWrites()
{
    ScopedSettingsStore store;
    // Bytes that form no usable INI line; reads must give defaults, and a later write must still
    // succeed and read back.
    store.writeRaw(QByteArray("[LU\n\x00\xff\xfe=\n==\n[\n", 17) + QByteArray(200, '\xc3'));
    QCOMPARE(ReadSetting(settings::kTerms), 0);
    QCOMPARE(ReadSetting(settings::kWholeSite), 1);
    QCOMPARE(ReadSetting(settings::kFileName), QString());

    QVERIFY(WriteSetting(settings::kTerms, 1));
    QCOMPARE(ReadSetting(settings::kTerms), 1);
}

LINKVEIL_QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
