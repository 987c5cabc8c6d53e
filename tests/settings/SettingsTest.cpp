/*
 * Tests the settings store through the program's own read and write calls. Each test first builds
 * a ScopedSettingsStore, then writes values, reads them, or plants raw bytes in the store file,
 * and checks what comes back. Values live under two INI sections: LU for the page entries and
 * Options for the pass options. Each has a fixed default that is returned when a key is missing,
 * has the wrong form, lies outside its section or is unreadable. Writes must still succeed after
 * damaged content, and must fail when the store path is a folder. Two tests cover concurrent
 * writers: one edits the file by hand behind the store's back, the other runs two writer
 * processes.
 */
#include "settings/Settings.h"

#include "support/QtTestMain.h"

#include <QProcess>
#include <QtTest>
#include <random>

using namespace linkveil;

// QtTest runs each private slot as one test; a slot with a _data partner runs once per row that
// partner adds, and reads the row with QFETCH.
class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void profileCallsReachTheSameStore();
    void storeLivesInTheTestFolder();
    void emptyStoreReadsDefaults_data();
    void emptyStoreReadsDefaults();
    void readsCreateNothing();
    void valuesRoundTripWithTheirTypes();
    void storedValueOfAnotherTypeReadsDefault_data();
    void storedValueOfAnotherTypeReadsDefault();
    void corruptStoreReadsDefaultsAndStillTakesWrites();
    void garbageStoreReadsDefaultsAndStillTakesWrites_data();
    void garbageStoreReadsDefaultsAndStillTakesWrites();
    void storeThatIsAFolderReadsDefaultsAndRefusesWrites();
    void sameSizeChangeWithinTheSameMillisecondIsKept();
    void twoInstancesWritingAtOnceLoseNothing();
    void optionsLiveInASectionOfTheirOwn_data();
    void optionsLiveInASectionOfTheirOwn();
};

void SettingsTest::profileCallsReachTheSameStore()
{
    // The profile calls name section and entry by text. Writing LU/WholeSite through them must be
    // what ReadSetting(kWholeSite) sees, so both kinds of call share one file and one key.
    ScopedSettingsStore store;
    QVERIFY(WriteProfileInt(QStringLiteral("LU"), QStringLiteral("WholeSite"), 0));
    QVERIFY(WriteProfileString(QStringLiteral("LU"), QStringLiteral("InitDir"), QStringLiteral("/site")));
    QCOMPARE(ReadSetting(settings::kWholeSite), 0);
    QCOMPARE(ReadSetting(settings::kInitDir), QStringLiteral("/site"));
    // A missing entry gives the caller's fallback, 7 here, not the setting's own default of 0.
    QCOMPARE(GetProfileInt(QStringLiteral("LU"), QStringLiteral("Terms"), 7), 7);
    QCOMPARE(GetProfileString(QStringLiteral("LU"), QStringLiteral("InitDir"), QString()),
             QStringLiteral("/site"));
}

void SettingsTest::storeLivesInTheTestFolder()
{
    ScopedSettingsStore store;
    QVERIFY(WriteSetting(settings::kTerms, 1));
    // fileName() must start with path(), so the write landed in the scoped folder; keys are listed
    // as section/entry, here only LU/Terms.
    QVERIFY2(store.fileName().startsWith(store.path()), qPrintable(store.fileName()));
    QVERIFY(QFile::exists(store.fileName()));
    QCOMPARE(store.keys(), QStringList {QStringLiteral("LU/Terms")});
}

void SettingsTest::emptyStoreReadsDefaults_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QVariant>("expected");
    // Among these four entries, WholeSite is the only one whose default is neither zero nor empty.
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
    // ReadSetting returns an int or a QString depending on the setting, so each result is wrapped
    // in a QVariant to compare against one column; any name not matched falls through to InitDir.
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
    // Reading a missing value must not write its default back: the store still lists no keys.
    QVERIFY(store.keys().isEmpty());
}

void SettingsTest::valuesRoundTripWithTheirTypes()
{
    ScopedSettingsStore store;
    // The comma, spaces and brackets matter. In an unquoted INI value a comma makes a list, which
    // the list rows below read as the default, so this text must be stored in a form that reads
    // back whole.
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
    QTest::addColumn<int>("terms");
    QTest::addColumn<int>("wholeSite");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain values") << QByteArray("Terms=2\nWholeSite=0\nFileName=/site/a.htm\n") << 2 << 0
                                  << "/site/a.htm";
    // WholeSite=5 reads back as 5: the read checks the form of the number, not a range. Each later
    // row is ill-formed for the entries it sets, and those read their defaults 0, 1 and empty.
    QTest::newRow("out-of-range number") << QByteArray("WholeSite=5\n") << 0 << 5 << "";
    QTest::newRow("text for a number") << QByteArray("WholeSite=yes\n") << 0 << 1 << "";
    QTest::newRow("letters for a number") << QByteArray("WholeSite=abc\nTerms=abc\n") << 0 << 1 << "";
    QTest::newRow("fraction for a number") << QByteArray("Terms=1.5\nWholeSite=0.5\n") << 0 << 1 << "";
    QTest::newRow("number with a unit") << QByteArray("Terms=1px\nWholeSite=0 \xff\n") << 0 << 1 << "";
    QTest::newRow("hexadecimal number") << QByteArray("Terms=0x10\n") << 0 << 1 << "";
    // 4294967296 is 2^32, which does not fit a 32-bit int, so it reads the default.
    QTest::newRow("number beyond 32 bits") << QByteArray("WholeSite=4294967296\n") << 0 << 1 << "";
    QTest::newRow("empty number") << QByteArray("WholeSite=\n") << 0 << 1 << "";
    QTest::newRow("list for a number") << QByteArray("Terms=1, 2\n") << 0 << 1 << "";
    QTest::newRow("list for a text") << QByteArray("FileName=a, b\n") << 0 << 1 << "";
    QTest::newRow("quoted list for a text")
        << QByteArray("FileName=\"/a.htm\", \"/b.htm\"\n") << 0 << 1 << "";
    QTest::newRow("bytes for a text") << QByteArray("FileName=@ByteArray(/x.htm)\n") << 0 << 1 << "";
    QTest::newRow("rectangle for a number and a text")
        << QByteArray("WholeSite=@Rect(0 0 1 1)\nFileName=@Rect(0 0 1 1)\n") << 0 << 1 << "";
    QTest::newRow("invalid marker") << QByteArray("WholeSite=@Invalid()\nFileName=@Invalid()\n") << 0 << 1
                                    << "";
    QTest::newRow("marker never closed")
        << QByteArray("Terms=@Variant(\x01\nFileName=@Variant(\x02\x03\n") << 0 << 1 << "";
    QTest::newRow("variant of no known type")
        << QByteArray("Terms=@Variant(\\0\\0\\x7f\\xff)\nFileName=@Variant(\\0\\0\\x7f\\xff)\n") << 0 << 1
        << "";
    QTest::newRow("values outside the section")
        << QByteArray("[General]\nTerms=1\nWholeSite=0\nFileName=/x.htm\n") << 0 << 1 << "";
}

void SettingsTest::storedValueOfAnotherTypeReadsDefault()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, terms);
    QFETCH(int, wholeSite);
    QFETCH(QString, fileName);
    ScopedSettingsStore store;
    // Rows are put under [LU] unless they bring their own header, as the [General] row does; that
    // row's values then lie outside LU and must read the defaults.
    store.writeRaw(stored.startsWith('[') ? stored : "[LU]\n" + stored);
    QCOMPARE(ReadSetting(settings::kTerms), terms);
    QCOMPARE(ReadSetting(settings::kWholeSite), wholeSite);
    QCOMPARE(ReadSetting(settings::kFileName), fileName);
}

void SettingsTest::corruptStoreReadsDefaultsAndStillTakesWrites()
{
    ScopedSettingsStore store;
    // Garbage for the store: a header with no closing bracket, a zero byte, lines with no name,
    // and a run of one repeated high byte. Reads must fall back to the defaults.
    store.writeRaw(QByteArray("[LU\n\x00\xff\xfe=\n==\n[\n", 17) + QByteArray(200, '\xc3'));
    QCOMPARE(ReadSetting(settings::kTerms), 0);
    QCOMPARE(ReadSetting(settings::kWholeSite), 1);
    QCOMPARE(ReadSetting(settings::kFileName), QString());

    // After the damage the store must still take a write and return it on the next read.
    QVERIFY(WriteSetting(settings::kTerms, 1));
    QCOMPARE(ReadSetting(settings::kTerms), 1);
}

void SettingsTest::garbageStoreReadsDefaultsAndStillTakesWrites_data()
{
    // Seeded noise, the same on every run. A marker row holds a value that starts like one
    // of QSettings' typed values and never ends (no ")", no line end in the noise).
    QTest::addColumn<QByteArray>("stored");
    std::mt19937 random(20261212);
    const auto noise = [&](int size, bool inLine) {
        QByteArray bytes;
        while (bytes.size() < size) {
            // Each draw is 32 bits and the cast keeps its low byte, so any byte value can appear.
            const char c = static_cast<char>(random());
            // In-line noise drops ')', '\n' and '\r', so a marker's value never closes and never
            // ends its line early. The loop keeps drawing until size bytes have passed the filter.
            if (!inLine || (c != ')' && c != '\n' && c != '\r'))
                bytes += c;
        }
        return bytes;
    };
    for (int round = 0; round < 8; ++round)
        QTest::addRow("random bytes %d", round) << noise(4096, false);
    const char* const markers[]
        = {"@Variant(", "@ByteArray(", "@Rect(", "@Size(", "@Point(", "@DateTime(", "@"};
    for (const char* marker : markers) {
        QByteArray stored = "[LU]\n";
        for (const char* entry : {"Terms", "WholeSite", "FileName", "InitDir"})
            stored += QByteArray(entry) + "=" + marker + noise(200, true) + "\n";
        QTest::addRow("noise after %s", marker) << stored;
    }
}

void SettingsTest::garbageStoreReadsDefaultsAndStillTakesWrites()
{
    QFETCH(QByteArray, stored);
    ScopedSettingsStore store;
    store.writeRaw(stored);
    QCOMPARE(ReadSetting(settings::kTerms), 0);
    QCOMPARE(ReadSetting(settings::kWholeSite), 1);
    QCOMPARE(ReadSetting(settings::kFileName), QString());
    QCOMPARE(ReadSetting(settings::kInitDir), QString());

    QVERIFY(WriteSetting(settings::kWholeSite, 0));
    QVERIFY(WriteSetting(settings::kFileName, QStringLiteral("/site/index.htm")));
    QCOMPARE(ReadSetting(settings::kWholeSite), 0);
    QCOMPARE(ReadSetting(settings::kFileName), QStringLiteral("/site/index.htm"));
}

void SettingsTest::storeThatIsAFolderReadsDefaultsAndRefusesWrites()
{
    ScopedSettingsStore store;
    // A folder made at the store's file path leaves a name that exists but cannot be opened as a
    // file.
    QVERIFY(QDir().mkpath(store.fileName()));
    QCOMPARE(ReadSetting(settings::kTerms), 0);
    QCOMPARE(ReadSetting(settings::kFileName), QString());
    // The write must report failure. The last check shows the folder was not replaced.
    QVERIFY(!WriteSetting(settings::kTerms, 1));
    QCOMPARE(ReadSetting(settings::kTerms), 0);
    QVERIFY(QFileInfo(store.fileName()).isDir());
}

// QSettings takes a store file of unchanged size and modification time (to the millisecond)
// for unchanged. Another instance that changes a value to one of the same length within
// that millisecond must not see its change merged away by our next write. The other
// instance's write is done by hand here, its time set back to the millisecond before.
void SettingsTest::sameSizeChangeWithinTheSameMillisecondIsKept()
{
    ScopedSettingsStore store;
    QVERIFY(WriteSetting(settings::kFileName, QStringLiteral("/site/a-1.htm")));
    QVERIFY(WriteSetting(settings::kInitDir, QStringLiteral("/site/b-1")));

    QFile file(store.fileName());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The time before the edit is kept so it can be put back after the hand-made write.
    const QDateTime before = QFileInfo(file).lastModified().toUTC();
    QByteArray content = file.readAll();
    QVERIFY2(content.contains("InitDir=/site/b-1\n"), content.constData());
    // b-1 and b-2 have the same length, so rewriting from offset 0 keeps the file's size and needs
    // no truncation.
    content.replace("InitDir=/site/b-1\n", "InitDir=/site/b-2\n");
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(content), content.size());
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(before, QFileDevice::FileModificationTime));
    file.close();
    // Confirms the old time was taken. If it were not, the store would see a newer file and the
    // same-time case would go untested.
    QCOMPARE(QFileInfo(store.fileName()).lastModified().toUTC(), before);

    // This write of another entry must keep the hand-made change; the InitDir read shows that b-2
    // survived.
    QVERIFY(WriteSetting(settings::kFileName, QStringLiteral("/site/a-2.htm")));
    QCOMPARE(ReadSetting(settings::kInitDir), QStringLiteral("/site/b-2"));
    QCOMPARE(ReadSetting(settings::kFileName), QStringLiteral("/site/a-2.htm"));
}

// Two real processes: one stores FileName over and over while the other stores InitDir.
void SettingsTest::twoInstancesWritingAtOnceLoseNothing()
{
    ScopedSettingsStore store;
    const int writes = 150;
    // Each writer gets the store folder, its entry, a value prefix, the number of writes and the
    // path of this start file.
    const QString go = store.path() + QStringLiteral("/go");
    QProcess first;
    QProcess second;
    first.start(QStringLiteral(LINKVEIL_SETTINGS_WRITER),
                {store.path(), QStringLiteral("FileName"), QStringLiteral("/site/page-"),
                 QString::number(writes), go, QStringLiteral("InitDir")});
    second.start(QStringLiteral(LINKVEIL_SETTINGS_WRITER),
                 {store.path(), QStringLiteral("InitDir"), QStringLiteral("/site/folder-"),
                  QString::number(writes), go, QStringLiteral("FileName")});
    QVERIFY(first.waitForStarted());
    QVERIFY(second.waitForStarted());
    QVERIFY(QFile(go).open(QIODevice::WriteOnly)); // both start writing now
    // Each process gets up to five minutes for its 150 writes on the shared file.
    QVERIFY(first.waitForFinished(300000));
    QVERIFY(second.waitForFinished(300000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    // Both last values, and a store that holds nothing else, whole.
    const QString last = QString::asprintf("%05d", writes - 1);
    QFile file(store.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole text is compared, so no stray section, entry or half-written line can pass.
    QCOMPARE(QString::fromUtf8(file.readAll()),
             "[LU]\nFileName=/site/page-" + last + "\nInitDir=/site/folder-" + last + "\n");
    QCOMPARE(ReadSetting(settings::kFileName), "/site/page-" + last);
    QCOMPARE(ReadSetting(settings::kInitDir), "/site/folder-" + last);
    // The store's folder must hold only the store file: neither writer may leave a lock or
    // temporary file beside it.
    QCOMPARE(QDir(QFileInfo(store.fileName()).path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList {QFileInfo(store.fileName()).fileName()});
}

void SettingsTest::optionsLiveInASectionOfTheirOwn_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QByteArray>("text"); // the store's whole text after the write
    QTest::newRow("ShortLinks") << "ShortLinks" << QVariant(0) << QVariant(1)
                                << QByteArray("[Options]\nShortLinks=1\n");
    QTest::newRow("Sponsored") << "Sponsored" << QVariant(0) << QVariant(1)
                               << QByteArray("[Options]\nSponsored=1\n");
    QTest::newRow("RedirectPages") << "RedirectPages" << QVariant(0) << QVariant(1)
                                   << QByteArray("[Options]\nRedirectPages=1\n");
    QTest::newRow("RedirectFolder") << "RedirectFolder" << QVariant(QStringLiteral("go"))
                                    << QVariant(QStringLiteral("links"))
                                    << QByteArray("[Options]\nRedirectFolder=links\n");
    QTest::newRow("RedirectRules") << "RedirectRules" << QVariant(0) << QVariant(1)
                                   << QByteArray("[Options]\nRedirectRules=1\n");
    QTest::newRow("MaxItems") << "MaxItems" << QVariant(2000) << QVariant(50000)
                              << QByteArray("[Options]\nMaxItems=50000\n");
}

void SettingsTest::optionsLiveInASectionOfTheirOwn()
{
    QFETCH(QString, entry);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariant, written);
    QFETCH(QByteArray, text);
    // Every option except RedirectFolder is an integer. A null pointer after the loop means the
    // row is RedirectFolder, which is read and written as text.
    const IntSetting* number = nullptr;
    for (const IntSetting* setting :
         {&settings::kShortLinks, &settings::kSponsored, &settings::kRedirectPages, &settings::kRedirectRules,
          &settings::kMaxItems}) {
        if (entry == QLatin1String(setting->entry))
            number = setting;
    }
    ScopedSettingsStore store;
    const auto read = [&] {
        return number ? QVariant(ReadSetting(*number)) : QVariant(ReadSetting(settings::kRedirectFolder));
    };
    // Before any write the default comes back, and reading it leaves no key behind.
    QCOMPARE(read(), defaultValue);
    QVERIFY(store.keys().isEmpty());

    QVERIFY(number ? WriteSetting(*number, written.toInt())
                   : WriteSetting(settings::kRedirectFolder, written.toString()));
    QCOMPARE(read(), written);
    QCOMPARE(store.keys(), QStringList {QStringLiteral("Options/") + entry});
    QFile file(store.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file must hold exactly the Options header and the one line written, with no LU section.
    QCOMPARE(file.readAll(), text);
    // The same name in LU is another value.
    QCOMPARE(GetProfileString(QStringLiteral("LU"), entry, QStringLiteral("none")), QStringLiteral("none"));
}

// The generated moc file is included after this because SettingsTest is declared with Q_OBJECT in
// this source file rather than in a header.
LINKVEIL_QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
