/*
 * Checks that a note body never grows past MaxBodyLength through typing, pasting, dropping,
 * input-method commits, a clipboard-filled new note or appended search results, and that the note
 * can still be saved afterwards. Each test opens notes through the NoteFixture's desktop, then
 * reads the outcome from the body text, the fixture's counters and the stored database columns.
 * The fixture's P records beeps, messages, errors and clipboard text, so each test compares those
 * counts after acting. hasLoneSurrogate is the shared check that no cut leaves half of a
 * character.
 */
#include "NoteFixture.h"
#include "notes/NoteText.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>

// The body's size limit held while the user types, pastes, drops, uses an
// input method or appends search results, over a real database.
class TestBodyLimit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void typingStopsAtTheLimit_data();
    void typingStopsAtTheLimit();
    void pasteTakesWhatFits_data();
    void pasteTakesWhatFits();
    void newNoteFromALargeClipboardCanBeSaved();
    void inputMethodCommitTakesWhatFits_data();
    void inputMethodCommitTakesWhatFits();
    void dropTakesWhatFits();
    void storedOversizedNoteKeepsEveryCharacter();
    void searchAppendsWholeLinesThatFit();
    void emptySearchAppendsNothing();

private:
    // Created in init and deleted in cleanup, so every test function and every data row starts
    // from a fresh fixture with zero beeps and no messages.
    NoteFixture* F = nullptr;
    // A stored note in edit mode whose body is filled to leave room units.
    TFusenForm* editNoteWithRoom(int room);
};

namespace {
// Whether a text holds half of a surrogate pair on its own.
bool hasLoneSurrogate(const QString& s)
{
    // A high surrogate must be followed by a low one, and the pair is skipped as a whole. A low
    // surrogate met on its own is lone. An empty text returns false.
    for (int i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate()) {
            if (i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (s.at(i).isLowSurrogate()) {
            return true;
        }
    }
    return false;
}
} // namespace

void TestBodyLimit::init()
{
    F = new NoteFixture;
}

void TestBodyLimit::cleanup()
{
    delete F;
    F = nullptr;
}

TFusenForm* TestBodyLimit::editNoteWithRoom(int room)
{
    // "T" and its line break take 2 units, so a memo of MaxBodyLength - 2 - room leaves the body
    // at MaxBodyLength - room. For room 3 the body is three units short of the limit.
    NoteFixture::Note n;
    n.title = QStringLiteral("T");
    // In edit mode the body is "T", a line break, then the memo.
    n.memo = QStringLiteral("y").repeated(MaxBodyLength - 2 - room);
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    w->EnterEditMode();
    // Input then lands after the filler, so BodyText() is the old text followed by whatever was
    // let in.
    w->Body()->moveCursor(QTextCursor::End);
    return w;
}

void TestBodyLimit::typingStopsAtTheLimit_data()
{
    QTest::addColumn<bool>("viewModeEdit");
    QTest::newRow("edit mode") << false;
    QTest::newRow("typing in view mode (ViewModeEdit)") << true;
}

void TestBodyLimit::typingStopsAtTheLimit()
{
    QFETCH(bool, viewModeEdit);
    // With ViewModeEdit the view-mode body is typed into directly, which the read-only check below
    // confirms for both rows.
    F->settings.ViewModeEdit = viewModeEdit;
    NoteFixture::Note n;
    n.title = QStringLiteral("Title");
    n.memo = QStringLiteral("m");
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    if (!viewModeEdit)
        w->EnterEditMode();
    QVERIFY(!w->Body()->isReadOnly());
    w->Body()->moveCursor(QTextCursor::End);
    // In view mode the title goes back in front when editing starts: the
    // memo keeps room for it and its line break.
    const int limit = viewModeEdit ? MaxBodyLength - 6 : MaxBodyLength;
    // This fills to one unit below the limit. In edit mode the body starts as "Title\nm" (7
    // units), so MaxBodyLength - 8 z's go in.
    w->Body()->insertPlainText(QStringLiteral("z").repeated(limit - w->BodyText().size() - 1));
    QCOMPARE(w->BodyText().size(), limit - 1);

    QTest::keyClicks(w->Body(), QStringLiteral("ab")); // a fits, b does not
    QCOMPARE(w->BodyText().size(), limit);
    QVERIFY(w->BodyText().endsWith(QStringLiteral("za")));
    // Only the refused b beeps. The accepted a does not.
    QCOMPARE(F->P.beeps, 1);
    // Return and Tab both add a unit, so each is refused with its own beep, giving 3.
    QTest::keyClick(w->Body(), Qt::Key_Return);
    QTest::keyClick(w->Body(), Qt::Key_Tab);
    QCOMPARE(w->BodyText().size(), limit);
    QCOMPARE(F->P.beeps, 3);
    // Over a selection, a character takes the selection's place.
    QTest::keyClick(w->Body(), Qt::Key_Left, Qt::ShiftModifier);
    // Shift+Left selected the a, so typing c replaces it without growing the body and without a
    // beep.
    QTest::keyClick(w->Body(), Qt::Key_C);
    QVERIFY(w->BodyText().endsWith(QStringLiteral("zc")));
    // Backspace frees one unit and D fills it again, so the size is back at the limit with no new
    // beep.
    QTest::keyClick(w->Body(), Qt::Key_Backspace);
    QTest::keyClick(w->Body(), Qt::Key_D);
    QVERIFY(w->BodyText().endsWith(QStringLiteral("zd")));
    QCOMPARE(w->BodyText().size(), limit);
    QCOMPARE(F->P.beeps, 3);

    // Whatever was typed, the note can leave edit mode and be stored.
    if (viewModeEdit)
        w->EnterEditMode();
    // In view mode this puts "Title\n" back in front, 6 units, which is exactly the room the lower
    // view limit kept free.
    QCOMPARE(w->BodyText().size(), MaxBodyLength);
    w->LeaveEditMode();
    QVERIFY(w->SaveNote());
    QVERIFY(F->P.errors.isEmpty());
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("TITLE")), QStringLiteral("Title"));
    // In both rows the stored memo is the body less "Title\n", so MaxBodyLength - 6.
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")).size(), MaxBodyLength - 6);
}

void TestBodyLimit::pasteTakesWhatFits_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("cut");

    QTest::newRow("fits whole") << QStringLiteral("abc") << 3 << QStringLiteral("abc") << false;
    QTest::newRow("the tail is left out")
        << QStringLiteral("abcdef") << 3 << QStringLiteral("abc") << true;
    // The expected text shows each \r\n arriving as a single \n. The five units a, \n, b, \n, c
    // meet room 4, so leftOut is 1.
    QTest::newRow("line breaks count one each")
        << QStringLiteral("a\r\nb\r\nc") << 4 << QStringLiteral("a\nb\n") << true;
    // After a and b one unit remains, but the emoji needs two, so it and the c are dropped:
    // leftOut is 5 - 2 = 3.
    QTest::newRow("a surrogate pair is never split")
        << QStringLiteral("ab😀c") << 3 << QStringLiteral("ab") << true;
    // With room 0 the paste is refused entirely, yet it still counts as cut, with its message and
    // beep.
    QTest::newRow("at the limit nothing goes in") << QStringLiteral("x") << 0 << QString() << true;
}

void TestBodyLimit::pasteTakesWhatFits()
{
    QFETCH(QString, clipboard);
    QFETCH(int, room);
    QFETCH(QString, pasted);
    QFETCH(bool, cut);
    TFusenForm* w = editNoteWithRoom(room);
    const QString before = w->BodyText();
    F->P.clipboardText = clipboard;
    QTest::keyClick(w->Body(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w->BodyText(), before + pasted);
    QVERIFY(w->BodyText().size() <= MaxBodyLength);
    QVERIFY(!hasLoneSurrogate(w->BodyText()));
    // The left-out count is measured after FromStoredText, so it agrees with the units the body
    // would have held.
    const int leftOut = int(FromStoredText(clipboard).size() - pasted.size());
    QCOMPARE(F->P.messages, cut ? QStringList{PasteCutMessage(leftOut)} : QStringList());
    QCOMPARE(F->P.beeps, cut ? 1 : 0);
    QCOMPARE(F->P.clipboardText, clipboard); // the clipboard keeps all of it

    // Undo takes the paste back, redo brings back what went in.
    if (!pasted.isEmpty()) {
        w->Body()->undo();
        QCOMPARE(w->BodyText(), before);
        w->Body()->redo();
        QCOMPARE(w->BodyText(), before + pasted);
    }
    // Leaving edit mode stores the note, and that must produce no error even with a full body.
    w->LeaveEditMode();
    QVERIFY(F->P.errors.isEmpty());
}

void TestBodyLimit::newNoteFromALargeClipboardCanBeSaved()
{
    F->settings.PasteClipboard = true;
    const QString line = QStringLiteral("長い行の貼り付け😀");
    QString big = QStringLiteral("件名\r\n");
    // The clipboard ends up three times the limit, with surrogate pairs and CRLF breaks spread all
    // through it.
    while (big.size() < 3 * MaxBodyLength)
        big += line + QStringLiteral("\r\n");
    F->P.clipboardText = big;
    TFusenForm* w = F->desktop().CreateNewNote(1, 0);
    QVERIFY(w->IsEditMode());
    // The paste is cut, and it ends exactly at the limit without splitting a pair.
    QCOMPARE(w->BodyText().size(), MaxBodyLength); // its empty title line included
    QVERIFY(!hasLoneSurrogate(w->BodyText()));
    QCOMPARE(F->P.messages.size(), 1);
    // One cut gives exactly one message.
    QVERIFY(F->P.messages.first().startsWith(QStringLiteral("テキストサイズが大きすぎます")));

    QTest::keyClick(w->Body(), Qt::Key_Escape); // leaves edit mode and saves
    QVERIFY(F->P.errors.isEmpty());
    QVERIFY(!w->IsEditMode());
    QVERIFY(!w->FModified);
    // The clipboard's first line, "件名", became the title, both on the window and in the TITLE
    // column.
    QCOMPARE(w->Title(), QStringLiteral("件名"));
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("TITLE")), QStringLiteral("件名"));
    const QString memo = FromStoredText(F->column(w->FIDKey, QStringLiteral("MEMO")));
    // The new note's empty line still closes the body after the paste.
    QVERIFY(memo.size() > MaxBodyLength - 100 && memo.endsWith(u'\n'));
    // The stored memo without its closing break is a prefix of the clipboard after the title line,
    // so nothing was reordered or skipped before the cut.
    QVERIFY(FromStoredText(big).startsWith(QStringLiteral("件名\n") + memo.chopped(1)));
}

void TestBodyLimit::inputMethodCommitTakesWhatFits_data()
{
    QTest::addColumn<QString>("commit");
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("entered");

    QTest::newRow("fits") << QStringLiteral("漢字") << 2 << QStringLiteral("漢字");
    QTest::newRow("cut to the room") << QStringLiteral("漢字かな") << 2 << QStringLiteral("漢字");
    // With room 1, taking a single unit would split the pair, so nothing is entered.
    QTest::newRow("no half of a pair") << QStringLiteral("😀") << 1 << QString();
}

void TestBodyLimit::inputMethodCommitTakesWhatFits()
{
    QFETCH(QString, commit);
    QFETCH(int, room);
    QFETCH(QString, entered);
    TFusenForm* w = editNoteWithRoom(room);
    const QString before = w->BodyText();
    // A preedit is sent first and then a commit-only event, so the limit is applied to the
    // committed string rather than to the composition.
    QInputMethodEvent preedit(QStringLiteral("かんじ"), {});
    QApplication::sendEvent(w->Body(), &preedit);
    QInputMethodEvent done;
    done.setCommitString(commit);
    QApplication::sendEvent(w->Body(), &done);
    QCOMPARE(w->BodyText(), before + entered);
    // A beep comes only when the commit was shortened, including the emoji row where nothing went
    // in.
    QCOMPARE(F->P.beeps, entered == commit ? 0 : 1);
    w->LeaveEditMode();
    QVERIFY(F->P.errors.isEmpty());
}

void TestBodyLimit::dropTakesWhatFits()
{
    TFusenForm* w = editNoteWithRoom(4);
    // The window must be on screen so cursorRect gives a usable point in the viewport for the drag
    // events.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QString before = w->BodyText();
    QMimeData data;
    data.setText(QStringLiteral("dropped text"));
    QWidget* viewport = w->Body()->viewport();
    // The cursor was moved to the end, so the drop position is after the filler.
    const QPoint at = w->Body()->cursorRect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // Room was 4, so only "drop" out of "dropped text" goes in, filling the body exactly, with one
    // beep for the cut.
    QCOMPARE(w->BodyText().size(), MaxBodyLength);
    QVERIFY(w->BodyText().contains(QStringLiteral("drop")));
    QVERIFY(!w->BodyText().contains(QStringLiteral("dropp")));
    QCOMPARE(F->P.beeps, 1);
}

void TestBodyLimit::storedOversizedNoteKeepsEveryCharacter()
{
    // A note stored larger than the limit (by another program, say) loads
    // whole; the limit only stops it from growing.
    NoteFixture::Note n;
    n.title = QStringLiteral("大きい");
    n.memo = QStringLiteral("長").repeated(MaxBodyLength + 500);
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    // Nothing is trimmed on load: the view shows all MaxBodyLength + 500 units.
    QCOMPARE(w->BodyText(), n.memo);
    w->EnterEditMode();
    w->Body()->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->Body(), QStringLiteral("x"));
    // The x was refused. The 4 extra units are "大きい" and its line break, which edit mode puts in
    // front.
    QCOMPARE(w->BodyText().size(), MaxBodyLength + 500 + 4);
    QTest::keyClick(w->Body(), Qt::Key_Backspace);
    // Deleting still works above the limit and removes one 長.
    QCOMPARE(w->BodyText().size(), MaxBodyLength + 500 + 3);
    QVERIFY(w->SaveNote());
    // The stored memo holds the remaining MaxBodyLength + 499 characters and ends with a stored
    // line break.
    QCOMPARE(F->column(w->FIDKey, QStringLiteral("MEMO")),
             QStringLiteral("長").repeated(MaxBodyLength + 499) + QStringLiteral("\r\n"));
}

void TestBodyLimit::searchAppendsWholeLinesThatFit()
{
    // Five notes match; the searching note has room for two result lines.
    QList<int32_t> matches;
    for (int i = 0; i < 5; ++i)
        matches << F->addNote(QStringLiteral("検索対象%1").arg(i), 50);
    // The titles differ only in their digit, so all five result lines must be the same length for
    // the room arithmetic below to hold.
    const int lineSize = int(SearchResultLine(matches.first(), QStringLiteral("検索対象0")).size());
    for (const int32_t id : std::as_const(matches))
        QCOMPARE(int(SearchResultLine(id, QStringLiteral("検索対象0")).size()), lineSize);
    NoteFixture::Note n;
    n.title = QStringLiteral("T");
    // ViewBodyLimit("T") is MaxBodyLength - 2; two lines with their breaks,
    // and a little less than a third.
    n.memo = QStringLiteral("m").repeated(MaxBodyLength - 2 - 2 * (lineSize + 1) - lineSize);
    // The room left is 3 * lineSize + 2. Two lines with their breaks take 2 * lineSize + 2,
    // leaving lineSize, one short of a third line with its break. For example, with lineSize 20
    // the room is 62, two lines take 42, and the third would need 21 of the 20 left.
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    w->ShowSearch(true);
    w->SearchBox()->setText(QStringLiteral("検索対象"));
    QTest::keyClick(w->SearchBox(), Qt::Key_Return);

    const QString body = w->BodyText();
    QVERIFY(body.size() <= MaxBodyLength - 2);
    QVERIFY(body.startsWith(n.memo + u'\n'));
    // The results follow the memo after one break and are joined by breaks with none at the end,
    // so the split gives just the appended lines.
    const QStringList added = body.mid(n.memo.size() + 1).split(u'\n');
    QCOMPARE(added.size(), 2);
    for (const QString& line : added) {
        bool whole = false;
        for (int i = 0; i < matches.size(); ++i)
            whole =
                whole || line == SearchResultLine(matches[i], QStringLiteral("検索対象%1").arg(i));
        QVERIFY2(whole, qPrintable(line));
    }
    // Five matched and two fit, so the message reports 3 left out.
    QCOMPARE(F->P.messages, QStringList{SearchCutMessage(3)});
    QVERIFY(w->FModified);
    // The note goes on: into edit mode and out again, and stored.
    w->EnterEditMode();
    w->LeaveEditMode();
    QVERIFY(w->SaveNote());
    QVERIFY(F->P.errors.isEmpty());
}

void TestBodyLimit::emptySearchAppendsNothing()
{
    // Other notes exist, one of them another user's, so appending anything here would show that an
    // empty text had been searched.
    F->addNote(QStringLiteral("他の付箋"), 50);
    NoteFixture::Note other;
    other.title = QStringLiteral("別ユーザー");
    other.user = QStringLiteral("SomeoneElse");
    F->addNote(other);
    NoteFixture::Note n;
    n.title = QStringLiteral("T");
    n.memo = QStringLiteral("本文");
    TFusenForm* w = F->desktop().OpenNoteByKey(F->addNote(n));
    w->ShowSearch(true);
    QVERIFY(w->SearchBox()->text().isEmpty());
    QTest::keyClick(w->SearchBox(), Qt::Key_Return);
    QCOMPARE(w->BodyText(), QStringLiteral("本文"));
    QVERIFY(!w->FModified);
    // Return with an empty box still closes the search panel.
    QVERIFY(!w->IsSearchShown());
    QVERIFY(F->P.messages.isEmpty());
}

QTEST_MAIN(TestBodyLimit)
#include "tst_bodylimit.moc"
