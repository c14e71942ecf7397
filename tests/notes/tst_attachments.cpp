/*
 * Drops real files on note windows and checks what follows: the ATTACHMENTS and ATTACHLINK rows,
 * the attachment buttons and the detach menu entries, and what opening or detaching an attachment
 * does. Each test gets a new NoteFixture and a new temporary folder from init, and cleanup deletes
 * both. Files are made in that folder and delivered by sending a drag-enter event and then a drop
 * event to a widget. Failures are forced with database triggers, file permissions or rows deleted
 * directly. The test platform's recorded error boxes and scripted save-dialog answers take the
 * place of a user. Most tests end by checking that no savepoint is left open.
 */
#include "../viewer/TestPictures.h"
#include "NoteFixture.h"
#include "notes/Attachments.h"
#include "viewer/ImageView.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

// Files dropped on a note window: stored with the note in one unit of work,
// shown as buttons and detach entries, opened and detached again.
class TestAttachments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function, so no database, window or file is carried from one test
    // into the next; a temporary folder that cannot be made fails the test here.
    void init();
    void cleanup();

    void dropStoresInOrder_data();
    void dropStoresInOrder();
    void unreadableFileRollsBackTheDrop_data();
    void unreadableFileRollsBackTheDrop();
    void refusedLinkRollsBackTheDrop();
    void sameFileTwice();
    void dropOnNeverStoredNote();
    void iconKeys_data();
    void iconKeys();
    void notesShareAnIcon();
    void attachmentsLoadWithTheNote();
    void detach();
    void refusedDetachKeepsTheButton();
    void openSavesBytesUnchanged();
    void openCancelled();
    void failedSaveIsShown();
    void rowGoneBeforeTheClick();
    void pictureGoesToTheViewer_data();
    void pictureGoesToTheViewer();
    void pictureWithoutDecoderIsOfferedForSaving();

private:
    TFusenForm* openNote(const QString& title = QStringLiteral("note"));
    QString makeFile(const QString& name, const QByteArray& data);
    // Drops the files on the control as a file manager would.
    static void dropOn(QWidget* target, const QStringList& paths);
    // With KWIL_SHOT_DIR set, the window's picture is kept there to be looked at.
    static void shot(QWidget* w, const QString& name);
    int count(const QString& sql);
    QStringList menuEntries(TFusenForm* w);
    QStringList buttonHints(TFusenForm* w);

    NoteFixture* F = nullptr;
    QTemporaryDir* FDir = nullptr;
};

void TestAttachments::init()
{
    F = new NoteFixture;
    FDir = new QTemporaryDir;
    QVERIFY(FDir->isValid());
}

void TestAttachments::cleanup()
{
    // The fixture, with its desktop and database, is deleted before the temporary folder and the
    // files dropped from it.
    delete F;
    F = nullptr;
    delete FDir;
    FDir = nullptr;
}

// Stores a note with the Note defaults and the given title, then opens its window by the returned
// key; the window is expected to exist.
TFusenForm* TestAttachments::openNote(const QString& title)
{
    NoteFixture::Note n;
    n.title = title;
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    Q_ASSERT(w);
    return w;
}

QString TestAttachments::makeFile(const QString& name, const QByteArray& data)
{
    const QString path = FDir->filePath(name);
    QFile f(path);
    // A short write aborts the whole run rather than one test, because every caller relies on the
    // file holding exactly these bytes.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        qFatal("cannot write the test file");
    return path;
}

void TestAttachments::dropOn(QWidget* target, const QStringList& paths)
{
    // The same mime data serves both events, as in one real drag; it is deleted only after the
    // drop has been handled.
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    const QPoint at = target->rect().center();
    // The enter event must be accepted first, as a window system delivers a drop only to a target
    // that accepted the enter.
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY2(enter.isAccepted(), "the drop target refused the files");
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    delete mime;
}

void TestAttachments::shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KWIL_SHOT_DIR");
    // Without the variable nothing is grabbed, so ordinary runs write no pictures.
    if (!dir.isEmpty())
        QVERIFY(w->grab().save(QDir(dir).filePath(name)));
}

int TestAttachments::count(const QString& sql)
{
    // Takes the first column of the query's first row as an int, so each statement passed here
    // must yield a single number such as a count.
    return F->D.scalar({sql}).toInt();
}

QStringList TestAttachments::menuEntries(TFusenForm* w)
{
    // The detach menu is found by its object name; its entries are read in menu order.
    QMenu* m = w->findChild<QMenu*>(QStringLiteral("popDelAttach"));
    QStringList out;
    for (QAction* a : m->actions())
        out << a->text();
    return out;
}

QStringList TestAttachments::buttonHints(TFusenForm* w)
{
    QStringList out;
    // The tooltips follow the order that buttons() returns, which the drop test compares with the
    // order of storage.
    for (QToolButton* b : w->Attachments().buttons())
        out << b->toolTip();
    return out;
}

// --- dropping ------------------------------------------------------------------

void TestAttachments::dropStoresInOrder_data()
{
    QTest::addColumn<bool>("onBody");
    // The body row drops on the text edit's viewport, the widget that receives drag and drop
    // events for a QTextEdit.
    QTest::newRow("on the window") << false;
    QTest::newRow("on the body") << true;
}

void TestAttachments::dropStoresInOrder()
{
    QFETCH(bool, onBody);
    TFusenForm* w = openNote();
    // The Japanese name and the upper-case extension check that names are stored and shown exactly
    // as the files were named.
    const QStringList names{QStringLiteral("report.pdf"), QStringLiteral("写真.JPG"),
                            QStringLiteral("memo.txt")};
    QStringList paths;
    for (const QString& n : names)
        paths << makeFile(n, n.toUtf8() + QByteArray(1000, 'x'));
    const QString bodyBefore = w->BodyText();
    dropOn(onBody ? w->Body()->viewport() : static_cast<QWidget*>(w), paths);

    // The join keeps only this note's attachments, and ordering by key lists them in the order
    // they were inserted.
    TDbQuery q(F->db().ReadTransaction(),
               {QStringLiteral("select A.IDKEY, A.FILENAME, A.DATA from ATTACHMENTS A"),
                QStringLiteral("join ATTACHLINK L on L.ATTACHID = A.IDKEY"),
                QStringLiteral("where L.FUSENID = :F order by A.IDKEY")});
    q.setParam(QStringLiteral("F"), w->FIDKey);
    q.open();
    QList<int> keys;
    QStringList stored;
    while (q.next()) {
        keys << q.field(0).asInt();
        stored << q.field(1).asString();
        QCOMPARE(q.field(2).asBytes(), stored.last().toUtf8() + QByteArray(1000, 'x'));
    }
    QCOMPARE(stored, names);
    // Keys follow one another, e.g. 5, 6, 7: the three files were inserted in drop order with no
    // other row in between.
    QCOMPARE(keys.size(), 3);
    QCOMPARE(keys.at(1), keys.at(0) + 1);
    QCOMPARE(keys.at(2), keys.at(1) + 1);
    QCOMPARE(buttonHints(w), names);
    QCOMPARE(menuEntries(w), names);
    QList<int> tags;
    int lastX = -1;
    // Buttons must lie strictly left to right, and the key of each button must match the stored
    // key at the same place.
    for (QToolButton* b : w->Attachments().buttons()) {
        tags << w->Attachments().keyOf(b);
        QVERIFY(b->x() > lastX);
        lastX = b->x();
    }
    QCOMPARE(tags, keys);
    shot(w, QStringLiteral("note-with-attachments.png"));
    // The body did not take the file names as text.
    QCOMPARE(w->BodyText(), bodyBefore);
    // An empty savepoint list means the drop's unit of work was closed and left nothing open.
    QVERIFY(F->db().Savepoints().isEmpty());
}

void TestAttachments::unreadableFileRollsBackTheDrop_data()
{
    QTest::addColumn<QString>("bad");
    // Each bad entry is placed between two good files in the drop.
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("a missing file") << QStringLiteral("missing");
    QTest::newRow("an unreadable file") << QStringLiteral("unreadable");
}

void TestAttachments::unreadableFileRollsBackTheDrop()
{
    QFETCH(QString, bad);
    TFusenForm* w = openNote();
    const int before = count(QStringLiteral("select count(*) from ATTACHMENTS"));
    const QString good = makeFile(QStringLiteral("a.txt"), "abc");
    QString badPath = FDir->filePath(bad);
    if (bad == QLatin1String("folder")) {
        QVERIFY(QDir(FDir->path()).mkdir(bad));
    } else if (bad == QLatin1String("unreadable")) {
        badPath = makeFile(bad, "secret");
        // Only the owner's write permission is left, so a normal user cannot open the file for
        // reading; the probe skips the test for users who can read it anyway.
        QVERIFY(QFile::setPermissions(badPath, QFileDevice::WriteOwner));
        QFile probe(badPath);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
    }
    dropOn(w, {good, badPath, makeFile(QStringLiteral("c.txt"), "c")});
    // Neither the good file before the bad one nor the one after it may stay stored: the whole
    // drop is undone.
    QCOMPARE(count(QStringLiteral("select count(*) from ATTACHMENTS")), before);
    QCOMPARE(count(QStringLiteral("select count(*) from ATTACHLINK")), 0);
    QVERIFY(w->Attachments().buttons().isEmpty());
    QVERIFY(menuEntries(w).isEmpty());
    QVERIFY(F->db().Savepoints().isEmpty());
    // An unreadable file leads to no error box through the platform's messages.
    QVERIFY(F->P.errors.isEmpty());
}

void TestAttachments::refusedLinkRollsBackTheDrop()
{
    TFusenForm* w = openNote();
    // The trigger lets the first link of an empty table in but refuses any later one, so the
    // second file fails after the first was linked and the first must be rolled back as well.
    F->D.exec({"create exception E_TEST_ATTACH 'test: no links'"});
    F->D.exec({"create trigger TEST_NO_LINK for ATTACHLINK active before insert position 10", "as",
               "begin", "  if (exists(select 1 from ATTACHLINK)) then",
               "    exception E_TEST_ATTACH;", "end"});
    dropOn(w, {makeFile(QStringLiteral("a.txt"), "a"), makeFile(QStringLiteral("b.txt"), "b")});
    QCOMPARE(count(QStringLiteral("select count(*) from ATTACHMENTS")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from ATTACHLINK")), 0);
    QVERIFY(w->Attachments().buttons().isEmpty());
    // The database's refusal is shown by the module's error hook.
    QCOMPARE(F->P.errors.size(), 1);
    QVERIFY(F->db().Savepoints().isEmpty());
}

void TestAttachments::sameFileTwice()
{
    TFusenForm* w = openNote();
    const QString p = makeFile(QStringLiteral("twice.txt"), "twice");
    // The same path twice gives two attachments with their own keys; the drop does not merge them.
    dropOn(w, {p, p});
    QCOMPARE(count(QStringLiteral("select count(*) from ATTACHMENTS")), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from ATTACHLINK")), 2);
    QCOMPARE(buttonHints(w),
             QStringList({QStringLiteral("twice.txt"), QStringLiteral("twice.txt")}));
    const QList<QToolButton*> b = w->Attachments().buttons();
    QVERIFY(w->Attachments().keyOf(b.at(0)) != w->Attachments().keyOf(b.at(1)));
}

void TestAttachments::dropOnNeverStoredNote()
{
    // CreateNewNote may leave the note without a key; if it does, the drop has to store the note
    // first so the link has a FUSENID to point to.
    TFusenForm* w = F->desktop().CreateNewNote(1, 0);
    QVERIFY(w);
    if (w->FIDKey == 0) {
        dropOn(w, {makeFile(QStringLiteral("n.txt"), "n")});
        QVERIFY(w->FIDKey > 0);
    } else {
        dropOn(w, {makeFile(QStringLiteral("n.txt"), "n")});
    }
    QCOMPARE(
        count(QStringLiteral("select count(*) from ATTACHLINK where FUSENID = %1").arg(w->FIDKey)),
        1);
    QCOMPARE(w->Attachments().buttons().size(), 1);
}

// --- icons ---------------------------------------------------------------------

void TestAttachments::iconKeys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    // Each key is the text after the last dot, upper-cased, with a leading dot, e.g. "x.tar.gz"
    // gives ".GZ"; a name with no dot gives an empty key.
    QTest::newRow("pdf") << QStringLiteral("report.pdf") << QStringLiteral(".PDF");
    QTest::newRow("upper and lower") << QStringLiteral("a.JpG") << QStringLiteral(".JPG");
    QTest::newRow("two dots") << QStringLiteral("x.tar.gz") << QStringLiteral(".GZ");
    QTest::newRow("no extension") << QStringLiteral("README") << QString();
}

void TestAttachments::iconKeys()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(TFileIcons::extensionKey(name), key);
    TFusenForm* w = openNote();
    dropOn(w, {makeFile(name, "data")});
    TFileIcons& icons = TFileIcons::instance();
    // The extension's key must have been registered by the drop; the button is checked against the
    // icon at that index by cache key, which matches only when the same icon is used.
    const int index = static_cast<int>(icons.keys().indexOf(key));
    QVERIFY(index >= 0);
    QCOMPARE(icons.GetFileIconIndex(name), index);
    QVERIFY(!icons.icon(index).isNull());
    QCOMPARE(w->Attachments().buttons().first()->icon().cacheKey(), icons.icon(index).cacheKey());
}

void TestAttachments::notesShareAnIcon()
{
    // TFileIcons is one instance for the whole run, so earlier tests may already have added
    // ".ODT".
    TFileIcons& icons = TFileIcons::instance();
    const int before = icons.count();
    TFusenForm* a = openNote(QStringLiteral("a"));
    TFusenForm* b = openNote(QStringLiteral("b"));
    dropOn(a, {makeFile(QStringLiteral("one.odt"), "1")});
    dropOn(b, {makeFile(QStringLiteral("two.ODT"), "2")});
    // Expected growth is one icon only if ".ODT" was not among the first before keys: e.g. before
    // = 3 without it gives 4, with it stays 3.
    QCOMPARE(icons.count(), before + (icons.keys().mid(0, before).contains(".ODT") ? 0 : 1));
    QCOMPARE(a->Attachments().buttons().first()->icon().cacheKey(),
             b->Attachments().buttons().first()->icon().cacheKey());
}

// --- loading and detaching -------------------------------------------------------

void TestAttachments::attachmentsLoadWithTheNote()
{
    TFusenForm* w = openNote();
    const int32_t id = w->FIDKey;
    dropOn(w, {makeFile(QStringLiteral("x.txt"), "x"), makeFile(QStringLiteral("y.png"), "y")});
    // Release closes the window and settle runs the posted deletion, so OpenNoteByKey builds a new
    // window and has to read the attachments back from the database.
    QVERIFY(w->Release());
    NoteFixture::settle();
    TFusenForm* again = F->desktop().OpenNoteByKey(id);
    QVERIFY(again);
    QCOMPARE(buttonHints(again), QStringList({QStringLiteral("x.txt"), QStringLiteral("y.png")}));
    QCOMPARE(menuEntries(again), buttonHints(again));
}

void TestAttachments::detach()
{
    TFusenForm* w = openNote();
    dropOn(w, {makeFile(QStringLiteral("x.txt"), "x"), makeFile(QStringLiteral("y.txt"), "y")});
    QMenu* m = w->findChild<QMenu*>(QStringLiteral("popDelAttach"));
    // Each detach entry carries its attachment key in its data; the first entry is x.txt, the
    // first file dropped.
    const int32_t first = m->actions().first()->data().toInt();
    m->actions().first()->trigger();
    QCOMPARE(menuEntries(w), QStringList{QStringLiteral("y.txt")});
    QCOMPARE(buttonHints(w), QStringList{QStringLiteral("y.txt")});
    // Only the link goes; the stored file stays.
    QCOMPARE(
        count(QStringLiteral("select count(*) from ATTACHLINK where ATTACHID = %1").arg(first)), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from ATTACHMENTS where IDKEY = %1").arg(first)),
             1);
    m->actions().first()->trigger();
    QVERIFY(menuEntries(w).isEmpty());
    QVERIFY(w->Attachments().buttons().isEmpty());
    // After the last detach, showing the popup menu disables the empty detach submenu.
    emit w->popupMenu()->aboutToShow();
    QVERIFY(!m->isEnabled());
    QVERIFY(F->P.errors.isEmpty());
}

void TestAttachments::refusedDetachKeepsTheButton()
{
    TFusenForm* w = openNote();
    dropOn(w, {makeFile(QStringLiteral("x.txt"), "x")});
    F->D.exec({"create exception E_TEST_ATTACH 'test: keep links'"});
    // Every delete on ATTACHLINK is refused, so the detach fails and the button, the entry and the
    // link must all stay as they were.
    F->D.exec({"create trigger TEST_KEEP_LINK for ATTACHLINK active before delete position 10",
               "as", "begin", "  exception E_TEST_ATTACH;", "end"});
    QMenu* m = w->findChild<QMenu*>(QStringLiteral("popDelAttach"));
    m->actions().first()->trigger();
    QCOMPARE(F->P.errors.size(), 1);
    QCOMPARE(buttonHints(w), QStringList{QStringLiteral("x.txt")});
    QCOMPARE(menuEntries(w), QStringList{QStringLiteral("x.txt")});
    QCOMPARE(count(QStringLiteral("select count(*) from ATTACHLINK")), 1);
    QVERIFY(F->db().Savepoints().isEmpty());
}

// --- opening ---------------------------------------------------------------------

void TestAttachments::openSavesBytesUnchanged()
{
    TFusenForm* w = openNote();
    QByteArray data;
    // The bytes change with i across all 300000 positions, so a truncated or altered save shows up
    // in the comparison.
    for (int i = 0; i < 300000; ++i)
        data.append(static_cast<char>((i * 7919) & 0xff));
    dropOn(w, {makeFile(QStringLiteral("blob.bin"), data)});
    const QString target = FDir->filePath(QStringLiteral("saved.bin"));
    // The next save dialog returns this path; saveDialogs records the file name that each dialog
    // offered.
    F->P.answerNextSave(target);
    w->Attachments().buttons().first()->click();
    QCOMPARE(F->P.saveDialogs, QStringList{QStringLiteral("blob.bin")});
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), data);
    QVERIFY(F->P.errors.isEmpty());
    QVERIFY(F->db().Savepoints().isEmpty());
}

void TestAttachments::openCancelled()
{
    TFusenForm* w = openNote();
    dropOn(w, {makeFile(QStringLiteral("memo.txt"), "text")});
    // An empty answer is a cancelled dialog: no error is shown and nothing is written.
    F->P.answerNextSave(QString());
    w->Attachments().buttons().first()->click();
    QCOMPARE(F->P.saveDialogs, QStringList{QStringLiteral("memo.txt")});
    QVERIFY(F->P.errors.isEmpty());
    QVERIFY(F->db().Savepoints().isEmpty());
}

void TestAttachments::failedSaveIsShown()
{
    TFusenForm* w = openNote();
    dropOn(w, {makeFile(QStringLiteral("memo.txt"), "text")});
    F->P.answerNextSave(FDir->filePath(QStringLiteral("no/such/folder/memo.txt")));
    w->Attachments().buttons().first()->click();
    // The exact text of the error box is compared, and no file may be left at the path that cannot
    // be written.
    QCOMPARE(F->P.errors, QStringList{QStringLiteral("ファイルを保存できませんでした。")});
    QVERIFY(!QFile::exists(FDir->filePath(QStringLiteral("no/such/folder/memo.txt"))));
    QVERIFY(F->db().Savepoints().isEmpty());
}

void TestAttachments::rowGoneBeforeTheClick()
{
    TFusenForm* w = openNote();
    dropOn(w, {makeFile(QStringLiteral("gone.txt"), "gone")});
    const int32_t key = w->Attachments().keyOf(w->Attachments().buttons().first());
    // Both rows are removed directly while the button stays on the window, so the click finds no
    // stored attachment.
    F->D.exec({QStringLiteral("delete from ATTACHLINK where ATTACHID = %1").arg(key)});
    F->D.exec({QStringLiteral("delete from ATTACHMENTS where IDKEY = %1").arg(key)});
    // No save dialog may come (the test platform fails an unexpected one).
    w->Attachments().buttons().first()->click();
    QVERIFY(F->P.saveDialogs.isEmpty());
    QVERIFY(F->P.errors.isEmpty());
    QVERIFY(F->db().Savepoints().isEmpty());
}

void TestAttachments::pictureGoesToTheViewer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("jpeg");
    QTest::newRow(".jpg") << QStringLiteral("pic.jpg") << true;
    QTest::newRow(".JPEG") << QStringLiteral("pic.JPEG") << true;
    QTest::newRow(".bmp") << QStringLiteral("pic.bmp") << false;
}

void TestAttachments::pictureGoesToTheViewer()
{
    QFETCH(QString, name);
    QFETCH(bool, jpeg);
    TFusenForm* w = openNote();
    // The helpers from TestPictures make a 100 by 50 picture, either JPEG or BMP, to match each
    // row's file name.
    const QByteArray pic = jpeg ? jpegBytes(100, 50, false) : bmpBytes(100, 50, Qt::red);
    dropOn(w, {makeFile(name, pic), makeFile(QStringLiteral("doc.txt"), "text")});
    w->Attachments().buttons().at(0)->click();
    QVERIFY(F->P.saveDialogs.isEmpty());
    // A picture opens a viewer dialog as a child of the note instead of a save dialog; FAttachID
    // ties the viewer to the button's attachment.
    const QList<TImageViewDialog*> viewers = w->findChildren<TImageViewDialog*>();
    QCOMPARE(viewers.size(), 1);
    QVERIFY(viewers.first()->isVisible());
    QCOMPARE(viewers.first()->pictureSize(), QSize(100, 50));
    shot(viewers.first(), QStringLiteral("viewer-%1.png").arg(name));
    QCOMPARE(viewers.first()->FAttachID, w->Attachments().keyOf(w->Attachments().buttons().at(0)));
    // A second click opens a second viewer.
    w->Attachments().buttons().at(0)->click();
    QCOMPARE(w->findChildren<TImageViewDialog*>().size(), 2);
    // The text file is no picture: offered for saving, no viewer.
    F->P.answerNextSave(QString());
    // Clicking the text file offers only a save, and the two viewers opened for the picture stay
    // as they were.
    w->Attachments().buttons().at(1)->click();
    QCOMPARE(F->P.saveDialogs, QStringList{QStringLiteral("doc.txt")});
    QCOMPARE(w->findChildren<TImageViewDialog*>().size(), 2);
    QVERIFY(F->db().Savepoints().isEmpty());
}

void TestAttachments::pictureWithoutDecoderIsOfferedForSaving()
{
    // PNG bytes with no plug-in loaded.
    TFusenForm* w = openNote();
    // Only the eight-byte PNG signature is written and no image data follows, so the picture
    // cannot be decoded and the click falls back to the save dialog.
    dropOn(w, {makeFile(QStringLiteral("p.png"), QByteArray("\x89PNG\r\n\x1a\n", 8))});
    F->P.answerNextSave(QString());
    w->Attachments().buttons().at(0)->click();
    QCOMPARE(F->P.saveDialogs, QStringList{QStringLiteral("p.png")});
    QVERIFY(w->findChildren<TImageViewDialog*>().isEmpty());
}

// QTEST_MAIN makes the application object and runs the private slots; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAttachments)
#include "tst_attachments.moc"
