/*
 * Checks the note journal, which keeps one file per note key under a folder it creates, reads them
 * all back, and from a stored entry and the database row decides what becomes of the unsaved text.
 * Each slot sets up a fresh journal in a temporary folder through `TNoteJournal`, writes entries
 * built by `entry`, then inspects the files on disk or what `readAll` returns. The round trip,
 * whole-file replacement, private permissions and failed writes are covered first. Then come the
 * handling of unreadable and leftover files, the order of entries and the form of keys. Last are
 * the pure text comparison `SameNoteText` and the decision `JournalAction`, both driven by data
 * rows.
 */
#include "notes/NoteJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Lets `TJournalAction` serve as a QTest data column, which `action_data` and `QFETCH` in `action`
// need.
Q_DECLARE_METATYPE(TJournalAction)

namespace {

// Builds a full entry for the tests. Its base text is fixed at "old title" and "old memo\r\n",
// which the rows of `action_data` compare against, and its written time is the current UTC time.
TJournalEntry entry(const QString& key, int32_t id, const QString& title, const QString& memo)
{
    TJournalEntry e;
    e.key = key;
    e.database = QStringLiteral("/data/KWIL.FDB");
    e.idKey = id;
    e.title = title;
    e.memo = memo;
    // An id of 0 means an entry with no base, as for a note never stored: `entry("new-x", 0, ...)`
    // gives `hasBase` false.
    e.hasBase = id != 0;
    e.baseTitle = QStringLiteral("old title");
    e.baseMemo = QStringLiteral("old memo\r\n");
    e.typeID = 3;
    e.groupID = 7;
    e.bounds = QRect(120, 80, 300, 140);
    e.written = QDateTime::currentDateTimeUtc();
    return e;
}

// Returns the marker "<missing>" when the file cannot be opened, so an absent file never compares
// equal to empty content, as in the "empty" row of `unreadableFilesAreSetAside`.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

} // namespace

class TestNoteJournal : public QObject
{
    Q_OBJECT
private slots:
    void writesAndReadsBack();
    void rewriteReplacesTheFileWhole();
    void folderIsMadePrivate();
    void removeDropsOnlyThatNote();
    void failedWriteLeavesThePreviousEntry();
    void failureIsToldOnce();
    void unreadableFilesAreSetAside_data();
    void unreadableFilesAreSetAside();
    void leftoverTemporaryFilesGo();
    void entriesComeOldestFirst();
    void newNoteKeysDiffer();
    void sameNoteText_data();
    void sameNoteText();
    void action_data();
    void action();
};

void TestNoteJournal::writesAndReadsBack()
{
    QTemporaryDir dir;
    // The folder "state/kwil" does not exist yet, so the first write must create the nested path.
    TNoteJournal j(dir.filePath(QStringLiteral("state/kwil")));
    // The title holds an emoji outside the Basic Multilingual Plane, and the memo holds quotes, a
    // backslash and CRLF breaks, so each must survive whatever encoding the file uses.
    TJournalEntry e = entry(TNoteJournal::keyForNote(42), 42, QStringLiteral("買い物 \U0001F600"),
                            QStringLiteral("牛乳\r\n卵 \"quoted\" \\ back\r\n"));
    QString error;
    QVERIFY2(j.write(e, &error), qPrintable(error));
    QVERIFY(QFileInfo::exists(j.fileOf(QStringLiteral("note-42"))));
    QStringList aside;
    const QList<TJournalEntry> all = j.readAll(&aside);
    QVERIFY(aside.isEmpty());
    QCOMPARE(all.size(), 1);
    const TJournalEntry& r = all.first();
    QCOMPARE(r.key, QStringLiteral("note-42"));
    QCOMPARE(r.database, e.database);
    QCOMPARE(r.idKey, 42);
    QCOMPARE(r.title, e.title);
    QCOMPARE(r.memo, e.memo);
    QCOMPARE(r.hasBase, true);
    QCOMPARE(r.baseTitle, e.baseTitle);
    QCOMPARE(r.baseMemo, e.baseMemo);
    QCOMPARE(r.typeID, 3);
    QCOMPARE(r.groupID, 7);
    QCOMPARE(r.bounds, e.bounds);
    // Times are compared as milliseconds since the epoch, so the round trip only has to keep
    // millisecond precision.
    QCOMPARE(r.written.toMSecsSinceEpoch(), e.written.toMSecsSinceEpoch());
}

void TestNoteJournal::rewriteReplacesTheFileWhole()
{
    QTemporaryDir dir;
    TNoteJournal j(dir.path());
    const QString key = TNoteJournal::keyForNote(5);
    // A 5000-character memo followed by a five-character one: if the file were overwritten in
    // place without truncating, the tail of the first would remain and the read-back would not
    // give "short".
    QVERIFY(j.write(entry(key, 5, QStringLiteral("first"), QString(5000, u'x'))));
    QVERIFY(j.write(entry(key, 5, QStringLiteral("second"), QStringLiteral("short"))));
    const QList<TJournalEntry> all = j.readAll();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().title, QStringLiteral("second"));
    QCOMPARE(all.first().memo, QStringLiteral("short"));
    // Nothing but the entry itself is left behind, no temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("note-5.journal")});
}

void TestNoteJournal::folderIsMadePrivate()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("a/b/kwil"));
    TNoteJournal j(folder);
    // The folder sits three levels deep under the temporary folder, so the write must create every
    // missing level.
    QVERIFY(j.write(entry(QStringLiteral("note-1"), 1, QStringLiteral("t"), QString())));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // Only the low nine permission bits are compared: the folder must be 0700 and the entry file
    // 0600.
    QCOMPARE(st.st_mode & 0777, 0700u);
    QCOMPARE(::stat(QFile::encodeName(j.fileOf(QStringLiteral("note-1"))).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
}

void TestNoteJournal::removeDropsOnlyThatNote()
{
    QTemporaryDir dir;
    TNoteJournal j(dir.path());
    QVERIFY(j.write(entry(QStringLiteral("note-1"), 1, QStringLiteral("one"), QString())));
    QVERIFY(j.write(entry(QStringLiteral("note-2"), 2, QStringLiteral("two"), QString())));
    QVERIFY(j.remove(QStringLiteral("note-1")));
    // Removing a key that has no file returns true, so removing twice is harmless.
    QVERIFY(j.remove(QStringLiteral("note-1"))); // already gone is no failure
    const QList<TJournalEntry> all = j.readAll();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().key, QStringLiteral("note-2"));
}

void TestNoteJournal::failedWriteLeavesThePreviousEntry()
{
    QTemporaryDir dir;
    TNoteJournal j(dir.path());
    QVERIFY(j.write(entry(QStringLiteral("note-9"), 9, QStringLiteral("kept"), QString())));
    const QByteArray before = readFile(j.fileOf(QStringLiteral("note-9")));

    // A folder in place of the temporary file: the write cannot start, even
    // for root, and the entry already there must not suffer.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".note-9.journal.tmp")));
    QString error;
    QVERIFY(
        !j.write(entry(QStringLiteral("note-9"), 9, QStringLiteral("lost"), QString()), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(j.fileOf(QStringLiteral("note-9"))), before);

    // A folder that cannot exist: its parent is a file.
    writeFile(dir.filePath(QStringLiteral("plain")), "x");
    // The parent "plain" is a regular file, so the journal folder can never be created; the write
    // must fail with an error message, and `readAll` must give an empty list rather than fail.
    TNoteJournal blocked(dir.filePath(QStringLiteral("plain/kwil")));
    error.clear();
    QVERIFY(
        !blocked.write(entry(QStringLiteral("note-1"), 1, QStringLiteral("t"), QString()), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(blocked.readAll().isEmpty());
}

void TestNoteJournal::failureIsToldOnce()
{
    // With the journal pointed at "/nonexistent", only the first call to `firstFailure` returns
    // true, so a failure is told once.
    TNoteJournal j(QStringLiteral("/nonexistent"));
    QVERIFY(j.firstFailure());
    QVERIFY(!j.firstFailure());
    QVERIFY(!j.firstFailure());
}

// Each row is content that `readAll` must reject: no bytes, truncated JSON, binary, a JSON array,
// an unknown format number, a missing memo field, and an `idKey` given as a string.
void TestNoteJournal::unreadableFilesAreSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut short") << QByteArray("{\"format\": 1, \"database\": \"/x\", \"ti");
    // The length 11 is needed because the bytes start with a NUL, where a plain C string would
    // end: four escaped bytes plus the seven of "garbage".
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01garbage", 11);
    QTest::newRow("array") << QByteArray("[1, 2, 3]");
    QTest::newRow("other format") << QByteArray("{\"format\": 99}");
    QTest::newRow("memo missing") << QByteArray(
        "{\"format\":1,\"database\":\"/x\",\"idKey\":1,\"title\":\"t\","
        "\"hasBase\":false,\"baseTitle\":\"\",\"baseMemo\":\"\",\"type\":1,"
        "\"group\":0,\"left\":0,\"top\":0,\"width\":1,\"height\":1,"
        "\"written\":\"2026-01-01T00:00:00.000Z\"}");
    QTest::newRow("key not a number")
        << QByteArray("{\"format\":1,\"database\":\"/x\",\"idKey\":\"1\",\"title\":\"t\","
                      "\"memo\":\"m\",\"hasBase\":false,\"baseTitle\":\"\",\"baseMemo\":\"\","
                      "\"type\":1,\"group\":0,\"left\":0,\"top\":0,\"width\":1,\"height\":1,"
                      "\"written\":\"2026-01-01T00:00:00.000Z\"}");
}

// The good entry next to the bad file shows that one unreadable file does not stop the others from
// loading.
void TestNoteJournal::unreadableFilesAreSetAside()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    TNoteJournal j(dir.path());
    QVERIFY(j.write(entry(QStringLiteral("note-1"), 1, QStringLiteral("good"), QString())));
    const QString bad = dir.filePath(QStringLiteral("note-2.journal"));
    writeFile(bad, content);

    QStringList aside;
    QList<TJournalEntry> all = j.readAll(&aside);
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().title, QStringLiteral("good"));
    // The file is reported by its original path, even though it now sits under that path with
    // ".bad" appended.
    QCOMPARE(aside, QStringList{bad});
    // Kept, under a name the journal no longer reads.
    QVERIFY(!QFileInfo::exists(bad));
    QCOMPARE(readFile(bad + QStringLiteral(".bad")), content);

    // A second read sees only the good entry and reports nothing, because the ".bad" file is no
    // longer a journal file.
    aside.clear();
    all = j.readAll(&aside);
    QCOMPARE(all.size(), 1);
    QVERIFY(aside.isEmpty());
}

void TestNoteJournal::leftoverTemporaryFilesGo()
{
    QTemporaryDir dir;
    TNoteJournal j(dir.path());
    QVERIFY(j.write(entry(QStringLiteral("note-3"), 3, QStringLiteral("whole"), QString())));
    // A write killed before its rename.
    writeFile(dir.filePath(QStringLiteral(".note-3.journal.tmp")), "{\"form");
    const QList<TJournalEntry> all = j.readAll();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().title, QStringLiteral("whole"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral(".note-3.journal.tmp"))));
}

void TestNoteJournal::entriesComeOldestFirst()
{
    QTemporaryDir dir;
    TNoteJournal j(dir.path());
    const QDateTime t = QDateTime::currentDateTimeUtc();
    TJournalEntry a = entry(QStringLiteral("note-1"), 1, QStringLiteral("newest"), QString());
    a.written = t;
    TJournalEntry b = entry(QStringLiteral("note-2"), 2, QStringLiteral("oldest"), QString());
    b.written = t.addSecs(-60);
    TJournalEntry c = entry(QStringLiteral("new-x"), 0, QStringLiteral("middle"), QString());
    c.written = t.addSecs(-30);
    // Written as a, b, c with times t, t-60s and t-30s, the read must give b, c, a. Order comes
    // from the written time, not from key or write order, and the "new-x" key is listed like the
    // "note-" keys.
    QVERIFY(j.write(a) && j.write(b) && j.write(c));
    QStringList titles;
    for (const TJournalEntry& e : j.readAll())
        titles << e.title;
    QCOMPARE(titles, (QStringList{"oldest", "middle", "newest"}));
}

void TestNoteJournal::newNoteKeysDiffer()
{
    const QString a = TNoteJournal::newNoteKey();
    const QString b = TNoteJournal::newNoteKey();
    QVERIFY(a.startsWith(QStringLiteral("new-")));
    QVERIFY(a != b);
    // Keys become file names, so a key holding '/' would point into another folder.
    QVERIFY(!a.contains(u'/'));
    QCOMPARE(TNoteJournal::keyForNote(17), QStringLiteral("note-17"));
}

void TestNoteJournal::sameNoteText_data()
{
    QTest::addColumn<QString>("title1");
    QTest::addColumn<QString>("memo1");
    QTest::addColumn<QString>("title2");
    QTest::addColumn<QString>("memo2");
    QTest::addColumn<bool>("same");
    // The rows make these text rules: one closing line break and CRLF against LF do not count,
    // while an inner blank line, a trailing space or an emptied memo do.
    QTest::newRow("equal") << "t"
                           << "a\r\nb"
                           << "t"
                           << "a\r\nb" << true;
    QTest::newRow("edit mode's closing break") << "t"
                                               << "milk\r\n"
                                               << "t"
                                               << "milk" << true;
    QTest::newRow("line break forms") << "t"
                                      << "a\r\nb"
                                      << "t"
                                      << "a\nb" << true;
    QTest::newRow("other title") << "t"
                                 << "m"
                                 << "u"
                                 << "m" << false;
    QTest::newRow("other memo") << "t"
                                << "milk"
                                << "t"
                                << "milk and eggs" << false;
    QTest::newRow("inner blank line") << "t"
                                      << "a\r\n\r\nb"
                                      << "t"
                                      << "a\r\nb" << false;
    QTest::newRow("emptied") << "t"
                             << ""
                             << "t"
                             << "x" << false;
    QTest::newRow("trailing blank") << "t"
                                    << "milk "
                                    << "t"
                                    << "milk" << false;
}

void TestNoteJournal::sameNoteText()
{
    QFETCH(QString, title1);
    QFETCH(QString, memo1);
    QFETCH(QString, title2);
    QFETCH(QString, memo2);
    QFETCH(bool, same);
    QCOMPARE(SameNoteText(title1, memo1, title2, memo2), same);
    // Run in both argument orders, so the comparison must be symmetric.
    QCOMPARE(SameNoteText(title2, memo2, title1, memo1), same);
}

void TestNoteJournal::action_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("idKey");
    QTest::addColumn<bool>("hasBase");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("rowExists");
    QTest::addColumn<QString>("rowTitle");
    QTest::addColumn<QString>("rowMemo");
    QTest::addColumn<TJournalAction>("expected");

    const QString db = QStringLiteral("/data/KWIL.FDB");
    // the entry's base is "old title" / "old memo\r\n"
    QTest::newRow("row as typing began") << db << 5 << true << "new"
                                         << "typed" << true << "old title"
                                         << "old memo" << TJournalAction::RestoreIntoNote;
    // The row already holds the typed text, apart from the closing break, so the entry is
    // discarded.
    QTest::newRow("saved after all") << db << 5 << true << "new"
                                     << "typed\r\n"
                                     << true << "new"
                                     << "typed" << TJournalAction::Discard;
    QTest::newRow("emptied note, row as before") << db << 5 << true << ""
                                                 << "" << true << "old title"
                                                 << "old memo\r\n"
                                                 << TJournalAction::RestoreIntoNote;
    // A row that differs from both the base and the entry, or a row that is gone, makes the text
    // come back as a new note so that nothing is overwritten.
    QTest::newRow("row moved on") << db << 5 << true << "new"
                                  << "typed" << true << "other"
                                  << "text" << TJournalAction::RestoreAsNewNote;
    QTest::newRow("row gone") << db << 5 << true << "new"
                              << "typed" << false << ""
                              << "" << TJournalAction::RestoreAsNewNote;
    QTest::newRow("never stored") << db << 0 << false << "new"
                                  << "typed" << false << ""
                                  << "" << TJournalAction::RestoreAsNewNote;
    // A memo of only a line break, or a title of one space with an empty memo, counts as nothing
    // typed, so no new note is made from it.
    QTest::newRow("never stored, nothing typed") << db << 0 << false << ""
                                                 << "\r\n"
                                                 << false << ""
                                                 << "" << TJournalAction::Discard;
    QTest::newRow("row gone, nothing typed") << db << 5 << true << " "
                                             << "" << false << ""
                                             << "" << TJournalAction::Discard;
    // An entry from another database is kept untouched, whatever the row holds.
    QTest::newRow("another database") << "/elsewhere/KWIL.FDB" << 5 << true << "new"
                                      << "typed" << true << "old title"
                                      << "old memo" << TJournalAction::Keep;
}

void TestNoteJournal::action()
{
    QFETCH(QString, database);
    QFETCH(int, idKey);
    QFETCH(bool, hasBase);
    QFETCH(QString, title);
    QFETCH(QString, memo);
    QFETCH(bool, rowExists);
    QFETCH(QString, rowTitle);
    QFETCH(QString, rowMemo);
    QFETCH(TJournalAction, expected);
    // The key "k" plays no part in the decision; `hasBase` is overridden so the "never stored"
    // rows can have no base.
    TJournalEntry e = entry(QStringLiteral("k"), idKey, title, memo);
    e.database = database;
    e.hasBase = hasBase;
    const TJournalRow row{rowExists, rowTitle, rowMemo};
    // The current database is always "/data/KWIL.FDB", so only the entry's database decides
    // whether the "another database" row is kept.
    QCOMPARE(JournalAction(e, QStringLiteral("/data/KWIL.FDB"), row), expected);
}

// Runs the tests with a core application only, since nothing here opens a window.
QTEST_GUILESS_MAIN(TestNoteJournal)
#include "tst_notejournal.moc"
