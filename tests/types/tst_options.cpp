/*
 * Drives the options dialog TOptionDlg through TestOptionsHost, TestDatabase and TestPlatform,
 * which record the host calls made, the errors shown and the confirmations asked. The dialog is
 * either built directly or opened through ExecuteOptions. Opening that way closes all notes and
 * stops the host timer. Closing the window then saves the settings, rebuilds the new-note menu,
 * reloads the desktop notes and restarts the timer only if it was running. The tests check the
 * dialog's shape, ranges and hints, that each general-tab value entered reaches the saved
 * settings, the type and group grids with their add, edit and delete actions driven through an
 * injected editor runner, and how the grids paint colours and icons.
 */
#include "OptionsTestHost.h"
#include "platform/Autostart.h"
#include "platform/Colors.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"
#include "types/ColorBox.h"
#include "types/GroupFilter.h"
#include "types/GroupOptions.h"
#include "types/Options.h"
#include "types/Priority.h"
#include "types/TypeOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {
// Finds a child by object name and type. A missing one aborts the whole run with qFatal, since
// every caller dereferences the result at once.
template <typename T> T* control(const QObject& parent, const QString& name)
{
    T* w = parent.findChild<T*>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

// A setting as the general tab edits it.
struct Field
{
    // set and get write and read one TSettings member through QVariant, so a single data-driven
    // test covers members of different types.
    std::function<void(TSettings&, const QVariant&)> set;
    std::function<QVariant(const TSettings&)> get;
};
// Builds a Field for a member path such as DefaultPos.Top. The setter converts the variant to the
// member's declared type with decltype, so QVariant(33) lands in an int member and QVariant(true)
// in a bool one.
#define FIELD(member)                                                                              \
    Field                                                                                          \
    {                                                                                              \
        [](TSettings& s, const QVariant& v) { s.member = v.value<decltype(s.member)>(); },         \
            [](const TSettings& s) { return QVariant::fromValue(s.member); }                       \
    }

// The options dialog as the test opens it through the command.
TOptionDlg* openOptions(TOptionsHost& host)
{
    // Null when ExecuteOptions left no dialog in the host's desktopDialog(); errorsStillFinish
    // copes with that case.
    ExecuteOptions(host);
    return qobject_cast<TOptionDlg*>(host.desktopDialog());
}

// Closes a dialog as the window's close button does and lets it be destroyed.
void closeWindow(QDialog* dlg)
{
    QVERIFY(dlg);
    QVERIFY(dlg->close());
    // Dialogs deleted on close go through deferred deletion. Flushing DeferredDelete events here
    // destroys them at once, so a QPointer to one goes null before the caller's next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Index of the row whose IDKEY is key, or -1 when there is none. Tests use the index as a grid
// row, relying on the grid showing the rows in this order.
int rowOfKey(const QList<TTypeRecord>& rows, int key)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].IDKEY == key)
            return i;
    return -1;
}

int rowOfKey(const QList<TGroupRow>& rows, int key)
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].IDKEY == key)
            return i;
    return -1;
}

// Only visible top-level option dialogs are listed, so a hidden one awaiting deletion is not
// counted.
QList<TOptionDlg*> openOptionDialogs()
{
    QList<TOptionDlg*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TOptionDlg*>(w); d && d->isVisible())
            out << d;
    return out;
}

using EditorStep = std::function<void(QDialog&)>;
} // namespace
// Registers Field so it can travel in a QTest data column and come back out through QFETCH.
Q_DECLARE_METATYPE(Field)

class TestOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shape();
    void ranges_data();
    void ranges();
    void hints_data();
    void hints();
    void closeButtonSavesSettings_data();
    void closeButtonSavesSettings();
    void openCloseSequence_data();
    void openCloseSequence();
    void errorsStillFinish_data();
    void errorsStillFinish();
    void secondInvocationOnlyRaises();
    void startupShortcut();
    void folderButton_data();
    void folderButton();
    void deleteEnabling_data();
    void deleteEnabling();
    void emptyGridsDisableDelete();
    void typeAddAndEdit();
    void typeEditorCancelled();
    void typeDelete_data();
    void typeDelete();
    void groupIconAndColours_data();
    void groupIconAndColours();
    void newGroupIsVisibleAndReloaded();
    void groupDelete_data();
    void groupDelete();
    void typeGridCells();
    void groupGridIcons();
    void layoutFits_data();
    void layoutFits();
};

void TestOptions::shape()
{
    TestPlatform platform;
    TestDatabase db;
    TestOptionsHost host(db.module(), db.folder());
    // Built directly rather than through ExecuteOptions, so no notes are closed first.
    TOptionDlg dlg(host);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("オプションダイアログ"));
    QCOMPARE(dlg.size(), QSize(561, 401));
    QVERIFY(dlg.isModal());
    QTabWidget* tabs = dlg.pages();
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(0), QStringLiteral("基本設定"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("付箋タイプ"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("グループ"));
    QCOMPARE(tabs->tabText(3), QStringLiteral("RSSフィード"));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->widget(3), dlg.feedPage());
    // Closing is the only way out.
    QVERIFY(!dlg.findChild<QDialogButtonBox*>());

    // The general tab's captions, the frames and both grids' columns.
    QStringList texts;
    // Captions are gathered from labels, buttons and group-box titles alike, so each expected
    // caption may sit on any of them.
    for (const QLabel* l : dlg.findChildren<QLabel*>())
        texts << l->text();
    for (const QAbstractButton* b : dlg.findChildren<QAbstractButton*>())
        texts << b->text();
    for (const QGroupBox* g : dlg.findChildren<QGroupBox*>())
        texts << g->title();
    for (const char16_t* caption : {u"自動表示する付箋の数は最大で",
                                    u"枚まで",
                                    u"優先度が",
                                    u"以下の付箋は自動表示しない",
                                    u"システム起動時にKwil!を起動する",
                                    u"新規作成時にクリップボードの内容を貼付ける",
                                    u"付箋表示の自動更新を行う",
                                    u"付箋の自動追加を音で知らせる",
                                    u"優先度が０の付箋を自動的に「済み」にする",
                                    u"「済み」になった付箋は",
                                    u"日後に自動的に削除する",
                                    u"「表示モード」のときも編集を可能にする",
                                    u"付箋のフォントサイズ",
                                    u"起動時に自動でバックアップをとる",
                                    u"終了時に自動でバックアップをとる",
                                    u"バックアップ保存先",
                                    u"データバックアップ",
                                    u"…",
                                    u"新規作成・コピー時の付箋位置・サイズ",
                                    u"重ねて表示時の位置・サイズ",
                                    u"並べて表示時の位置・サイズ",
                                    u"新規登録",
                                    u"編集",
                                    u"削除"})
        QVERIFY2(texts.contains(QString::fromUtf16(caption)),
                 qPrintable(QString::fromUtf16(caption)));
    // Captions shared by the three position frames are counted rather than just found, so a frame
    // that loses one fails the check.
    QCOMPARE(texts.count(QStringLiteral("Top:")), 3);
    QCOMPARE(texts.count(QStringLiteral("横幅:")), 3);
    QCOMPARE(texts.count(QStringLiteral("横増分:")), 2);
    QCOMPARE(texts.count(QStringLiteral("縦間隔:")), 1);

    auto headers = [](QTableWidget* grid) {
        QStringList out;
        for (int c = 0; c < grid->columnCount(); ++c)
            out << grid->horizontalHeaderItem(c)->text();
        return out;
    };
    auto* gridType = control<QTableWidget>(dlg, QStringLiteral("gridType"));
    auto* gridGroup = control<QTableWidget>(dlg, QStringLiteral("gridGroup"));
    QCOMPARE(headers(gridType),
             (QStringList{"ラベル", "文字色", "背景色", "ヘッダ文字", "ヘッダ背景", "リンク色"}));
    QCOMPARE(headers(gridGroup),
             (QStringList{"Icon", "ラベル", "文字色", "背景色", "ヘッダ文字", "リンク色"}));
    // Minimum widths for the label column, which is column 0 in the type grid and column 1 in the
    // group grid, after its icon column.
    QVERIFY(gridType->columnWidth(0) >= 195);
    QVERIFY(gridGroup->columnWidth(1) >= 210);
    for (QTableWidget* grid : {gridType, gridGroup}) {
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        // No header caption is cut off.
        for (int c = 0; c < grid->columnCount(); ++c)
            QVERIFY2(grid->columnWidth(c) >= grid->horizontalHeader()->sectionSizeHint(c),
                     qPrintable(grid->horizontalHeaderItem(c)->text()));
    }
    // The initial rows, in key order, the first one current.
    QCOMPARE(dlg.typeRows().size(), 5);
    QCOMPARE(dlg.typeRows().first().LABEL, QStringLiteral("標準"));
    QCOMPARE(gridType->currentRow(), 0);
    QCOMPARE(dlg.groupRows().size(), 1);
    QCOMPARE(dlg.groupRows().first().LABEL, QStringLiteral("未分類"));
}

void TestOptions::ranges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::newRow("editFusenMax") << "editFusenMax" << 1 << 40;
    QTest::newRow("editLowPriority") << "editLowPriority" << 0 << 99;
    QTest::newRow("editAutoDelete") << "editAutoDelete" << 0 << 120;
    QTest::newRow("editFontSize") << "editFontSize" << 8 << 14;
    // Eighteen rows, one per field of the three position frames, each named by prefix plus field
    // (for example editCDW), and all with the range 0 to 2000.
    for (const char* frame : {"editD", "editC", "editT"})
        for (const char* field : {"Top", "Left", "Width", "Height", "DW", "DH"}) {
            const QString name = QLatin1String(frame) + QLatin1String(field);
            QTest::newRow(qPrintable(name)) << name << 0 << 2000;
        }
}

void TestOptions::ranges()
{
    QFETCH(QString, name);
    QFETCH(int, min);
    QFETCH(int, max);
    TestPlatform platform;
    TestDatabase db;
    TestOptionsHost host(db.module(), db.folder());
    TOptionDlg dlg(host);
    auto* spin = control<QSpinBox>(dlg, name);
    QCOMPARE(spin->minimum(), min);
    QCOMPARE(spin->maximum(), max);
}

void TestOptions::hints_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    QTest::newRow("editFusenMax")
        << "editFusenMax"
        << "これは自動読み込み時の制限であって手動での追加は何枚でも可能です";
    QTest::newRow("editLowPriority") << "editLowPriority"
                                     << "これは自動読み込み時の制限であって手動での表示は可能です";
    QTest::newRow("checkStartup")
        << "checkStartup"
        << "チェックするとスタートアップフォルダにショートカットを作成します";
    QTest::newRow("checkPasteClipboard")
        << "checkPasteClipboard"
        << "新規作成時にクリップボードにテキストが入っていれば、自動で本文に貼り付けられます";
    QTest::newRow("checkAutoPriority") << "checkAutoPriority"
                                       << "チェックすると10分間隔で付箋を自動更新します";
    QTest::newRow("checkBeep")
        << "checkBeep"
        << "チェックすると自動更新で付箋が追加された場合、ビープ音が鳴ります";
    QTest::newRow("editAutoDelete") << "editAutoDelete"
                                    << "0にすると自動削除しません。";
    QTest::newRow("checkViewModeEdit") << "checkViewModeEdit"
                                       << "ショートカットキーは使えなくなります";
    QTest::newRow("backup frame") << "GroupBackup"
                                  << "バックアップファイルを保存するフォルダを指定してください";
    QTest::newRow("checkBackupStart") << "checkBackupStart"
                                      << "サイズが大きいと時間がかかる場合があります";
    QTest::newRow("checkBackupEnd") << "checkBackupEnd"
                                    << "サイズが大きいと時間がかかる場合があります";
    QTest::newRow("editBackupFolder") << "editBackupFolder"
                                      << "空白にするとKwil.exeと同じフォルダに保存されます";
}

void TestOptions::hints()
{
    QFETCH(QString, name);
    QFETCH(QString, hint);
    TestPlatform platform;
    TestDatabase db;
    TestOptionsHost host(db.module(), db.folder());
    TOptionDlg dlg(host);
    // control<QWidget> accepts any widget, so the frame GroupBackup is checked with the same row
    // shape as the spin boxes and check boxes.
    QCOMPARE(control<QWidget>(dlg, name)->toolTip(), hint);
}

void TestOptions::closeButtonSavesSettings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Field>("field");
    QTest::addColumn<QVariant>("stored"); // in memory when the dialog opens
    QTest::addColumn<QVariant>("entered");
    // Each row gives the widget, the member it edits, the value placed in memory before opening
    // and the value entered. Stored and entered differ in every row, so a dialog that ignores the
    // input fails.
    QTest::newRow("FusenMax") << "editFusenMax" << FIELD(FusenMax) << QVariant(7) << QVariant(33);
    QTest::newRow("LowPriority") << "editLowPriority" << FIELD(LowPriority) << QVariant(12)
                                 << QVariant(45);
    QTest::newRow("PasteClipboard")
        << "checkPasteClipboard" << FIELD(PasteClipboard) << QVariant(true) << QVariant(false);
    QTest::newRow("AutoPriority") << "checkAutoPriority" << FIELD(AutoPriority) << QVariant(false)
                                  << QVariant(true);
    QTest::newRow("Beep") << "checkBeep" << FIELD(Beep) << QVariant(true) << QVariant(false);
    QTest::newRow("AutoComplete") << "checkAutoComplete" << FIELD(AutoComplete) << QVariant(false)
                                  << QVariant(true);
    QTest::newRow("AutoDelete") << "editAutoDelete" << FIELD(AutoDelete) << QVariant(30)
                                << QVariant(0);
    QTest::newRow("ViewModeEdit") << "checkViewModeEdit" << FIELD(ViewModeEdit) << QVariant(false)
                                  << QVariant(true);
    QTest::newRow("FontSize") << "editFontSize" << FIELD(FontSize) << QVariant(9) << QVariant(13);
    QTest::newRow("BackupStart") << "checkBackupStart" << FIELD(BackupStart) << QVariant(false)
                                 << QVariant(true);
    QTest::newRow("BackupEnd") << "checkBackupEnd" << FIELD(BackupEnd) << QVariant(true)
                               << QVariant(false);
    QTest::newRow("BackupFolder") << "editBackupFolder" << FIELD(BackupFolder)
                                  << QVariant(QStringLiteral("/srv/古い"))
                                  << QVariant(QStringLiteral("/srv/バックアップ"));
    const Field fields[3][6] = {
        {FIELD(DefaultPos.Top), FIELD(DefaultPos.Left), FIELD(DefaultPos.Width),
         FIELD(DefaultPos.Height), FIELD(DefaultPos.DW), FIELD(DefaultPos.DH)},
        {FIELD(Cascade.Top), FIELD(Cascade.Left), FIELD(Cascade.Width), FIELD(Cascade.Height),
         FIELD(Cascade.DW), FIELD(Cascade.DH)},
        {FIELD(Tile.Top), FIELD(Tile.Left), FIELD(Tile.Width), FIELD(Tile.Height), FIELD(Tile.DW),
         FIELD(Tile.DH)},
    };
    const char* prefixes[3] = {"editD", "editC", "editT"};
    const char* names[6] = {"Top", "Left", "Width", "Height", "DW", "DH"};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 6; ++i) {
            const QString name = QLatin1String(prefixes[f]) + QLatin1String(names[i]);
            // Distinct per field, so a swapped pair shows.
            QTest::newRow(qPrintable(name)) << name << fields[f][i] << QVariant(100 + f * 10 + i)
                                            << QVariant(1000 + f * 100 + i * 7);
        }
}

void TestOptions::closeButtonSavesSettings()
{
    QFETCH(QString, name);
    QFETCH(Field, field);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, entered);
    TestPlatform platform;
    TestDatabase db;
    TestOptionsHost host(db.module(), db.folder());
    // The stored value goes in before opening, so the dialog must show it, as checked below,
    // rather than a default.
    field.set(host.settings(), stored);
    // Snapshot of every setting; after saving, all members except the edited one are compared
    // against it.
    const TSettings before = host.settings();

    TOptionDlg* dlg = openOptions(host);
    QVERIFY(dlg);
    QWidget* w = control<QWidget>(*dlg, name);
    if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        QCOMPARE(spin->value(), stored.toInt());
        // Typed, not set: what the user leaves in the field counts.
        spin->setFocus();
        // selectAll before typing replaces the old digits, so 7 becomes 33 rather than 733.
        spin->selectAll();
        QTest::keyClicks(spin, entered.toString());
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        QCOMPARE(check->isChecked(), stored.toBool());
        check->setChecked(entered.toBool());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QCOMPARE(edit->text(), stored.toString());
        edit->setText(entered.toString());
    } else {
        QFAIL("unexpected control");
    }
    // Nothing has been written to the ini file while the dialog is open.
    QVERIFY(!QFile::exists(host.iniFile()));
    closeWindow(dlg);

    QVERIFY(host.calls.contains(QStringLiteral("SaveIniSettings")));
    // The value must reach both the host's live settings and the copy the host recorded as saved.
    QCOMPARE(field.get(host.settings()), entered);
    const TSettings saved = host.savedSettings();
    QCOMPARE(field.get(saved), entered);
    // Every other setting is saved as it was.
    TSettings expected = before;
    field.set(expected, entered);
    // Serialising both settings through TIniFile and comparing the text checks every member at
    // once, so any other member that changed on the way shows as a difference.
    TIniFile a(QString{}), b(QString{});
    expected.write(a);
    saved.write(b);
    QCOMPARE(b.serialize(), a.serialize());
    QVERIFY(platform.errors.isEmpty());
}

void TestOptions::openCloseSequence_data()
{
    QTest::addColumn<bool>("timerRunning");
    QTest::newRow("timer running") << true;
    QTest::newRow("timer stopped") << false;
}

void TestOptions::openCloseSequence()
{
    QFETCH(bool, timerRunning);
    TestPlatform platform;
    TestDatabase db;
    TestOptionsHost host(db.module(), db.folder());
    // Both timer states are run: the close must restore the timer to how it was, not always start
    // it.
    if (timerRunning)
        host.timer().start();

    QPointer<TOptionDlg> dlg = openOptions(host);
    QVERIFY(dlg);
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->isModal());
    // Opening stops the timer and closes all notes, and makes no other host call until the dialog
    // closes.
    QVERIFY(!host.timer().isActive());
    QCOMPARE(host.calls, QStringList{QStringLiteral("CloseAllNotes")});

    closeWindow(dlg);
    // The close appends its steps in a fixed order: save the settings, rebuild the new-note menu,
    // then reload the desktop notes.
    QCOMPARE(host.calls, (QStringList{"CloseAllNotes", "SaveIniSettings", "BuildNewNoteMenu",
                                      "LoadDesktopNotes(1,0)"}));
    QCOMPARE(host.timer().isActive(), timerRunning);
    // The dialog is destroyed and the host no longer holds it, so a later ExecuteOptions opens a
    // fresh one.
    QVERIFY(dlg.isNull());
    QVERIFY(!host.desktopDialog());
    QVERIFY(platform.errors.isEmpty());
}

void TestOptions::errorsStillFinish_data()
{
    QTest::addColumn<bool>("failClose");
    QTest::addColumn<bool>("failSave");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("calls");
    // When the notes cannot be closed, SaveIniSettings is missing from the calls but the menu and
    // desktop are still rebuilt. When saving fails, every step still runs. Each case shows exactly
    // one error.
    QTest::newRow("notes cannot be closed")
        << true << false << "notes could not be closed"
        << QStringList{"CloseAllNotes", "BuildNewNoteMenu", "LoadDesktopNotes(1,0)"};
    QTest::newRow("settings file cannot be written")
        << false << true << "設定ファイルを保存できませんでした"
        << QStringList{"CloseAllNotes", "SaveIniSettings", "BuildNewNoteMenu",
                       "LoadDesktopNotes(1,0)"};
}

void TestOptions::errorsStillFinish()
{
    QFETCH(bool, failClose);
    QFETCH(bool, failSave);
    QFETCH(QString, error);
    QFETCH(QStringList, calls);
    TestPlatform platform;
    TestDatabase db;
    TestOptionsHost host(db.module(), db.folder());
    host.failCloseAllNotes = failClose;
    host.failSave = failSave;
    host.timer().start();

    TOptionDlg* dlg = openOptions(host);
    // openOptions may return null when the notes cannot be closed, so the close is conditional.
    if (dlg)
        closeWindow(dlg);
    // Flushed again for the case where no dialog was returned, so any pending deletion happens
    // before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(platform.errors, QStringList{error});
    QCOMPARE(host.calls, calls);
    // Either way the running timer is restarted, and no options dialog remains visible.
    QVERIFY(host.timer().isActive());
    QVERIFY(!host.desktopDialog());
    QVERIFY(openOptionDialogs().isEmpty());
}

void TestOptions::secondInvocationOnlyRaises()
{
    TestPlatform platform;
    TestDatabase db;
    TestOptionsHost host(db.module(), db.folder());
    host.timer().start();
    TOptionDlg* first = openOptions(host);
    QVERIFY(first);
    // A second ExecuteOptions while one dialog is open makes neither a new dialog nor a host call;
    // desktopDialog() still names the first.
    ExecuteOptions(host);
    QCOMPARE(host.desktopDialog(), first);
    // The group filter waits too: both pause the timer and reload the desktop.
    ExecuteGroupFilter(host);
    QCOMPARE(host.desktopDialog(), first);
    // No group filter dialog is created while the options dialog is open.
    QCOMPARE(openOptionDialogs(), QList<TOptionDlg*>{first});
    QVERIFY(QApplication::topLevelWidgets().size() > 0);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TGroupFilterDlg*>(w));
    QCOMPARE(host.calls, QStringList{QStringLiteral("CloseAllNotes")});
    QVERIFY(!host.timer().isActive());

    closeWindow(first);
    QVERIFY(host.timer().isActive());
    // The desktop is reloaded once, on the single close, not once per invocation.
    QCOMPARE(host.calls.count(QStringLiteral("LoadDesktopNotes(1,0)")), 1);
    // Once closed, the next invocation opens a new dialog.
    TOptionDlg* second = openOptions(host);
    QVERIFY(second);
    closeWindow(second);
}

void TestOptions::startupShortcut()
{
    TestPlatform platform;
    TestDatabase db;
    TestOptionsHost host(db.module(), db.folder());
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME points at a temporary folder so the startup entry is made there; it is
    // restored at the end.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString entry = StartupShortcutPath(host.programFile(), GetStartupFolder());
    // The entry lying under the temporary folder shows that GetStartupFolder follows
    // XDG_CONFIG_HOME.
    QVERIFY(entry.startsWith(config.path()));
    QVERIFY(!QFile::exists(entry));

    TOptionDlg* dlg = openOptions(host);
    auto* check = control<QCheckBox>(*dlg, QStringLiteral("checkStartup"));
    QVERIFY(!check->isChecked());
    check->setChecked(true);
    // Checking the box takes effect on close, which creates the entry.
    closeWindow(dlg);
    QVERIFY(QFile::exists(entry));

    // Untouched, it stays.
    dlg = openOptions(host);
    QVERIFY(control<QCheckBox>(*dlg, QStringLiteral("checkStartup"))->isChecked());
    closeWindow(dlg);
    QVERIFY(QFile::exists(entry));

    dlg = openOptions(host);
    control<QCheckBox>(*dlg, QStringLiteral("checkStartup"))->setChecked(false);
    closeWindow(dlg);
    // Unchecking the box and closing removes the entry.
    QVERIFY(!QFile::exists(entry));
    qputenv("XDG_CONFIG_HOME", previous);
    QVERIFY(platform.errors.isEmpty());
}

void TestOptions::folderButton_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");
    QTest::newRow("chosen") << "/home/user/バックアップ"
                            << "/home/user/バックアップ";
    // An empty answer stands for a cancelled chooser and leaves the old folder in the field.
    QTest::newRow("cancelled") << ""
                               << "/srv/old";
}

void TestOptions::folderButton()
{
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    TestPlatform platform;
    TestDatabase db;
    TestOptionsHost host(db.module(), db.folder());
    host.settings().BackupFolder = QStringLiteral("/srv/old");
    TOptionDlg* dlg = openOptions(host);
    QString start;
    QWidget* owner = nullptr;
    int asked = 0;
    // The injected chooser records its parent and starting folder and returns the row's answer
    // instead of showing a dialog.
    dlg->setFolderChooser([&](QWidget* parent, const QString& from) {
        owner = parent;
        start = from;
        ++asked;
        return chosen;
    });
    QTest::mouseClick(control<QAbstractButton>(*dlg, QStringLiteral("btnBackupFolder")),
                      Qt::LeftButton);
    // Exactly one request is made, owned by the options dialog and starting at the stored folder.
    QCOMPARE(asked, 1);
    QCOMPARE(owner, dlg);
    QCOMPARE(start, QStringLiteral("/srv/old"));
    QCOMPARE(control<QLineEdit>(*dlg, QStringLiteral("editBackupFolder"))->text(), expected);
    closeWindow(dlg);
    // The field's text, chosen or kept, is what the close saves.
    QCOMPARE(host.savedSettings().BackupFolder, expected);
}

void TestOptions::deleteEnabling_data()
{
    QTest::addColumn<bool>("types");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("enabled");
    // Type 1 and group 0 cannot be deleted, so their delete action is disabled; the other keys
    // enable it.
    QTest::newRow("type 1") << true << 1 << false;
    QTest::newRow("type 2") << true << 2 << true;
    QTest::newRow("type 5") << true << 5 << true;
    QTest::newRow("group 0") << false << 0 << false;
    QTest::newRow("group 7") << false << 7 << true;
}

void TestOptions::deleteEnabling()
{
    QFETCH(bool, types);
    QFETCH(int, key);
    QFETCH(bool, enabled);
    TestPlatform platform;
    TestDatabase db;
    // Group 7 gives the group grid a deletable row next to group 0.
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(7,'仕事',1,1)"});
    TestOptionsHost host(db.module(), db.folder());
    TOptionDlg dlg(host);
    auto* grid = control<QTableWidget>(dlg, types ? "gridType" : "gridGroup");
    QAction* del = types ? dlg.actTypeDelete : dlg.actGroupDelete;
    auto* button = control<QPushButton>(dlg, types ? "btnTypeDelete" : "btnGroupDelete");
    // From a row with the other state, so the change is what is checked.
    const int row = types ? rowOfKey(dlg.typeRows(), key) : rowOfKey(dlg.groupRows(), key);
    QVERIFY(row >= 0);
    // other is a row in the opposite state: type 2 or group 7 when the target enables deletion,
    // type 1 or group 0 when it does not.
    const int other = types ? rowOfKey(dlg.typeRows(), enabled ? 1 : 2)
                            : rowOfKey(dlg.groupRows(), enabled ? 0 : 7);
    // Real clicks on column 1 select the row as a user would, rather than setting the current cell
    // directly.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(other, 1)).center());
    QCOMPARE(del->isEnabled(), !enabled);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 1)).center());
    QCOMPARE(grid->currentRow(), row);
    QCOMPARE(del->isEnabled(), enabled);
    QCOMPARE(button->isEnabled(), enabled);
    // Edit stays enabled on every row, deletable or not.
    QVERIFY((types ? dlg.actTypeEdit : dlg.actGroupEdit)->isEnabled());
}

void TestOptions::emptyGridsDisableDelete()
{
    TestPlatform platform;
    TestDatabase db;
    // Only possible behind the program's back: the triggers keep type 1 and group 0.
    db.exec({"alter trigger FUSENTYPE_BD inactive"});
    db.exec({"alter trigger FUSENGROUP_BD inactive"});
    // Emptying both tables needs the two delete triggers switched off first.
    db.exec({"delete from FusenType"});
    db.exec({"delete from FusenGroup"});
    TestOptionsHost host(db.module(), db.folder());
    TOptionDlg dlg(host);
    QVERIFY(dlg.typeRows().isEmpty());
    QVERIFY(dlg.groupRows().isEmpty());
    // With no rows, delete and edit are disabled in both grids, while add stays enabled.
    for (QAction* a : {dlg.actTypeDelete, dlg.actTypeEdit, dlg.actGroupDelete, dlg.actGroupEdit})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!control<QPushButton>(dlg, QStringLiteral("btnTypeDelete"))->isEnabled());
    QVERIFY(!control<QPushButton>(dlg, QStringLiteral("btnGroupDelete"))->isEnabled());
    QVERIFY(dlg.actTypeAdd->isEnabled());
    QVERIFY(dlg.actGroupAdd->isEnabled());
    // Triggering them anyway (a stale shortcut) asks nothing and changes nothing.
    dlg.actTypeDeleteExecute();
    dlg.actGroupEditExecute();
    QVERIFY(platform.confirmations.isEmpty());
    QVERIFY(host.calls.isEmpty());
}

void TestOptions::typeAddAndEdit()
{
    TestPlatform platform;
    TestDatabase db;
    TestOptionsHost host(db.module(), db.folder());
    TOptionDlg* dlg = openOptions(host);
    control<QSpinBox>(*dlg, QStringLiteral("editLowPriority"))->setValue(25);
    int editorLow = -1;
    bool startedNew = false;
    // The runner stands in for running the editor: it receives the built dialog, fills it, and
    // returns true to accept or false to cancel. Returning false for any other kind of dialog
    // leaves that dialog unaccepted.
    dlg->setEditorRunner([&](QDialog& editor) {
        auto* typeEditor = qobject_cast<TTypeOptionDlg*>(&editor);
        if (!typeEditor)
            return false;
        editorLow = typeEditor->lowPriority();
        // A new type's editor starts with a default-constructed TTypeRecord.
        startedNew = typeEditor->record() == TTypeRecord{};
        control<QLineEdit>(editor, QStringLiteral("editLabel"))->setText(QStringLiteral("会議"));
        control<QSpinBox>(editor, QStringLiteral("sedSVal"))->setValue(90);
        control<QCheckBox>(editor, QStringLiteral("cboxB"))->setChecked(true);
        return true;
    });
    // Cleared so that only the calls made by the add remain.
    host.calls.clear();
    dlg->actTypeAdd->trigger();
    // The graph shades the value in the field, not the saved setting.
    QCOMPARE(editorLow, 25);
    QVERIFY(startedNew); // a new type's values
    QVERIFY(platform.errors.isEmpty());
    const QString key = db.scalar({"select IDKEY from FusenType where LABEL='会議'"});
    // The new key lies above the keys 1 to 5 of the initial types.
    QVERIFY(key.toInt() > 5);
    // Fields the runner did not touch keep the new type's defaults, here INITVAL 1 and BGCOLOR
    // 65280, next to the entered SVAL 90 and B 1.
    QCOMPARE(db.scalar({"select SVAL||','||B||','||INITVAL||','||BGCOLOR from FusenType where "
                        "IDKEY=" +
                        key}),
             QStringLiteral("90,1,1,65280"));
    // Adding reloads only the host's type list; the dialog stays open.
    QCOMPARE(host.calls, QStringList{QStringLiteral("ReloadTypeList")});
    QVERIFY(host.types().indexOfID(key.toInt()) >= 0);
    // The new row is current.
    auto* grid = control<QTableWidget>(*dlg, QStringLiteral("gridType"));
    QCOMPARE(dlg->typeRows().at(grid->currentRow()).IDKEY, key.toInt());

    // Edit type 2 by double-click.
    const int row = rowOfKey(dlg->typeRows(), 2);
    QString shownLabel;
    dlg->setEditorRunner([&](QDialog& editor) {
        auto* label = control<QLineEdit>(editor, QStringLiteral("editLabel"));
        shownLabel = label->text();
        label->setText(QStringLiteral("期限"));
        control<QSpinBox>(editor, QStringLiteral("sedClose"))->setValue(0);
        return true;
    });
    host.calls.clear();
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    // A click makes the row current before the double-click opens the editor on it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The editor starts from the stored record of type 2, showing its current label.
    QCOMPARE(shownLabel, QStringLiteral("締め切り"));
    // SVAL, untouched by the runner, comes back as 80, so only the changed fields are written.
    QCOMPARE(db.scalar({"select LABEL||','||CLOSEVAL||','||SVAL from FusenType where IDKEY=2"}),
             QStringLiteral("期限,0,80"));
    QCOMPARE(host.calls, QStringList{QStringLiteral("ReloadTypeList")});
    QCOMPARE(host.types().at(host.types().indexOfID(2)).LABEL, QStringLiteral("期限"));
    // The edited row stays current after the grid is refreshed.
    QCOMPARE(dlg->typeRows().at(grid->currentRow()).IDKEY, 2);
    closeWindow(dlg);
}

void TestOptions::typeEditorCancelled()
{
    TestPlatform platform;
    TestDatabase db;
    TestOptionsHost host(db.module(), db.folder());
    TOptionDlg dlg(host);
    // Every editor is cancelled after typing a label, so none of the four actions may write to the
    // database or call the host.
    dlg.setEditorRunner([](QDialog& editor) {
        control<QLineEdit>(editor, QStringLiteral("editLabel"))->setText(QStringLiteral("x"));
        return false;
    });
    dlg.actTypeAddExecute();
    // Both edit actions act on the current rows, which start at the first row of each grid.
    dlg.actTypeEditExecute();
    dlg.actGroupAddExecute();
    dlg.actGroupEditExecute();
    QCOMPARE(db.scalar({"select count(*) from FusenType"}), QStringLiteral("5"));
    QCOMPARE(db.scalar({"select count(*) from FusenGroup"}), QStringLiteral("1"));
    QCOMPARE(db.scalar({"select LABEL from FusenType where IDKEY=1"}), QStringLiteral("標準"));
    QVERIFY(host.calls.isEmpty());
}

void TestOptions::typeDelete_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("confirmed") << true << false << true;
    QTest::newRow("refused") << false << false << false;
    // A type used by a note is refused by the database even after the user says yes.
    QTest::newRow("type in use") << true << true << false;
}

void TestOptions::typeDelete()
{
    QFETCH(bool, answer);
    QFETCH(bool, inUse);
    QFETCH(bool, deleted);
    TestPlatform platform;
    TestDatabase db;
    if (inUse)
        db.exec({"insert into Fusen(IDKEY,USERID,FTYPE,FGROUP,TITLE) "
                 "values(1,'DefaultUser',3,0,'会議')"});
    TestOptionsHost host(db.module(), db.folder());
    TOptionDlg* dlg = openOptions(host);
    auto* grid = control<QTableWidget>(*dlg, QStringLiteral("gridType"));
    grid->setCurrentCell(rowOfKey(dlg->typeRows(), 3), 0);
    host.calls.clear();
    // Queues the answer that the next confirmation receives; the question asked is recorded in
    // confirmations.
    platform.answerNextConfirm(answer);
    QTest::mouseClick(control<QPushButton>(*dlg, QStringLiteral("btnTypeDelete")), Qt::LeftButton);
    QCOMPARE(platform.confirmations, QStringList{QStringLiteral("予定 を削除しますか？")});

    const bool present = db.scalar({"select count(*) from FusenType where IDKEY=3"}) == "1";
    QCOMPARE(present, !deleted);
    QCOMPARE(rowOfKey(dlg->typeRows(), 3) >= 0, !deleted);
    QCOMPARE(host.types().indexOfID(3) >= 0, !deleted);
    // Only a completed delete reloads the host's type list.
    QCOMPARE(host.calls, deleted ? QStringList{"ReloadTypeList"} : QStringList{});
    // The database's refusal reaches the user through the error hook.
    QCOMPARE(platform.errors.size(), inUse ? 1 : 0);
    if (inUse)
        QVERIFY2(platform.errors.first().contains(QStringLiteral("CODE:")),
                 qPrintable(platform.errors.first()));
    if (deleted) // the row after the deleted one is current
        QCOMPARE(dlg->typeRows().at(grid->currentRow()).IDKEY, 4);
    // No savepoint is left open, whether the delete was done, declined by the user or rejected by
    // the database.
    QVERIFY(db.module().Savepoints().isEmpty());

    // The new-note menu follows when the dialog closes.
    QVERIFY(host.newNoteMenu.contains(QStringLiteral("予定")));
    closeWindow(dlg);
    // The type list is updated at once, but the new-note menu changes only when the close rebuilds
    // it.
    QCOMPARE(host.newNoteMenu.contains(QStringLiteral("予定")), !deleted);
}

void TestOptions::groupIconAndColours_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("iconBefore"); // the edited group's ICONNUM as SQL
    QTest::addColumn<int>("icon");           // -2: as shown, -1: no line selected, else the line
    QTest::addColumn<qint64>("colour");      // for 付箋背景色: -2 as shown, -1 default entry
    QTest::addColumn<QString>("iconStored");
    QTest::addColumn<QString>("colourStored");
    QTest::addColumn<QString>("textStored"); // 付箋テキスト, never touched
    // With -2 in both control columns the runner touches neither control: a new group then stores
    // ICONNUM -1 and NULL colours.
    QTest::newRow("add, no icon") << false << "3" << -2 << qint64(-2) << "-1"
                                  << "NULL"
                                  << "NULL";
    // 0x0000FF is stored as the integer 255.
    QTest::newRow("add, icon 5, red") << false << "3" << 5 << qint64(0x0000FF) << "5"
                                      << "255"
                                      << "NULL";
    // Icon 0 and colour 0 are stored as 0, not as NULL or -1.
    QTest::newRow("add, black is a colour") << false << "3" << 0 << qint64(0) << "0"
                                            << "0"
                                            << "NULL";
    QTest::newRow("edit, icon kept") << true << "3" << -2 << qint64(-2) << "3"
                                     << "65280"
                                     << "NULL";
    // Clearing the shown line means no icon: NULL would show the first icon.
    QTest::newRow("edit, icon line cleared") << true << "3" << -1 << qint64(-2) << "-1"
                                             << "65280"
                                             << "NULL";
    // A group that shows no line keeps its stored value when none is chosen.
    QTest::newRow("edit, no icon (-1) kept") << true << "-1" << -2 << qint64(-2) << "-1"
                                             << "65280"
                                             << "NULL";
    QTest::newRow("edit, NULL icon kept") << true << "null" << -2 << qint64(-2) << "NULL"
                                          << "65280"
                                          << "NULL";
    // Clearing changes the stored value only when a line was shown: 3 with its line cleared
    // becomes -1, while 40 shows no line and is kept.
    QTest::newRow("edit, icon past the list kept") << true << "40" << -1 << qint64(-2) << "40"
                                                   << "65280"
                                                   << "NULL";
    QTest::newRow("edit, no icon, one chosen") << true << "-1" << 4 << qint64(-2) << "4"
                                               << "65280"
                                               << "NULL";
    // Picking the colour box's default entry stores NULL for BGCOLOR in place of 65280.
    QTest::newRow("edit, icon 9, colour unset") << true << "3" << 9 << qint64(-1) << "9"
                                                << "NULL"
                                                << "NULL";
}

void TestOptions::groupIconAndColours()
{
    QFETCH(bool, edit);
    QFETCH(QString, iconBefore);
    QFETCH(int, icon);
    QFETCH(qint64, colour);
    QFETCH(QString, iconStored);
    QFETCH(QString, colourStored);
    QFETCH(QString, textStored);
    TestPlatform platform;
    TestDatabase db;
    // ICONNUM is spliced in as SQL text, so the row value "null" inserts NULL. VISIBLE 0 lets the
    // edit show that visibility is kept.
    db.exec({"insert into FusenGroup(IDKEY,LABEL,BGCOLOR,ICONNUM,VISIBLE) values(4,'家',65280," +
             iconBefore + ",0)"});
    TestOptionsHost host(db.module(), db.folder());
    TOptionDlg dlg(host);
    // Editing acts on the current row, so group 4 is selected first; adding needs no selection.
    if (edit)
        control<QTableWidget>(dlg, QStringLiteral("gridGroup"))
            ->setCurrentCell(rowOfKey(dlg.groupRows(), 4), 1);
    std::optional<int> shownIcon;
    dlg.setEditorRunner([&](QDialog& editor) {
        auto* list = control<QListWidget>(editor, QStringLiteral("IconList"));
        // Records which line, if any, the editor shows selected when it opens.
        if (!list->selectedItems().isEmpty())
            shownIcon = list->row(list->selectedItems().first());
        if (!edit)
            control<QLineEdit>(editor, QStringLiteral("editLabel"))
                ->setText(QStringLiteral("趣味"));
        if (icon == -1)
            list->clearSelection();
        else if (icon >= 0)
            list->setCurrentRow(icon);
        auto* bg = control<TColorBox>(editor, QStringLiteral("colorBG"));
        // The default entry is chosen by index and activated is emitted as well, as a user's pick
        // would emit it.
        if (colour == -1) { // the user picks the default entry
            bg->setCurrentIndex(bg->defaultIndex());
            Q_EMIT bg->activated(bg->defaultIndex());
        } else if (colour >= 0)
            bg->setColor(static_cast<uint32_t>(colour));
        return true;
    });
    edit ? dlg.actGroupEditExecute() : dlg.actGroupAddExecute();
    QVERIFY(platform.errors.isEmpty());
    // Editing shows the stored icon; a new group starts with none.
    bool number = false;
    const int before = iconBefore.toInt(&number);
    QCOMPARE(shownIcon, edit && number && host.groupIcons().contains(before)
                            ? std::optional<int>(before)
                            : std::nullopt);
    const QString where = edit ? "IDKEY=4" : "LABEL='趣味'";
    // coalesce over a cast turns NULL into the text NULL, so the data columns can compare plain
    // strings.
    QCOMPARE(
        db.scalar({"select coalesce(cast(ICONNUM as varchar(11)),'NULL') from FusenGroup where " +
                   where}),
        iconStored);
    QCOMPARE(
        db.scalar({"select coalesce(cast(BGCOLOR as varchar(11)),'NULL') from FusenGroup where " +
                   where}),
        colourStored);
    QCOMPARE(db.scalar({"select coalesce(cast(TEXTCOLOR as varchar(11)),'NULL') from FusenGroup "
                        "where " +
                        where}),
             textStored);
    // An edit leaves the visibility as the group filter set it.
    QCOMPARE(db.scalar({"select VISIBLE from FusenGroup where " + where}),
             edit ? QStringLiteral("0") : QStringLiteral("1"));
    // Adding or editing a group reloads only the host's group list.
    QCOMPARE(host.calls, QStringList{QStringLiteral("ReloadGroupList")});
    QVERIFY(db.module().Savepoints().isEmpty());
}

void TestOptions::newGroupIsVisibleAndReloaded()
{
    TestPlatform platform;
    TestDatabase db;
    TestOptionsHost host(db.module(), db.folder());
    TOptionDlg* dlg = openOptions(host);
    // The groups tab is made current before its add button is clicked.
    dlg->pages()->setCurrentIndex(2);
    dlg->setEditorRunner([](QDialog& editor) {
        control<QLineEdit>(editor, QStringLiteral("editLabel"))->setText(QStringLiteral("仕事"));
        return true;
    });
    QVERIFY(!host.hasGroup(QStringLiteral("仕事")));
    QTest::mouseClick(control<QPushButton>(*dlg, QStringLiteral("btnGroupAdd")), Qt::LeftButton);
    // In the main window's list at once, while the dialog is still open.
    QVERIFY(host.desktopDialog());
    QVERIFY(host.hasGroup(QStringLiteral("仕事")));
    // The new group is the last one in the host's list.
    const TGroupRecord& g = host.groups().Items(host.groups().Count() - 1);
    QCOMPARE(g.LABEL, QStringLiteral("仕事"));
    QVERIFY(g.VISIBLE);
    QVERIFY(g.IDKEY > 0);
    QVERIFY(host.calls.contains(QStringLiteral("ReloadGroupList")));
    auto* grid = control<QTableWidget>(*dlg, QStringLiteral("gridGroup"));
    QCOMPARE(dlg->groupRows().at(grid->currentRow()).IDKEY, g.IDKEY);
    // The new row is current, and being a group other than 0 it can be deleted.
    QVERIFY(dlg->actGroupDelete->isEnabled());
    closeWindow(dlg);
}

void TestOptions::groupDelete_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("confirmed") << true << false << true;
    QTest::newRow("refused") << false << false << false;
    QTest::newRow("group in use") << true << true << false;
}

void TestOptions::groupDelete()
{
    QFETCH(bool, answer);
    QFETCH(bool, inUse);
    QFETCH(bool, deleted);
    TestPlatform platform;
    TestDatabase db;
    db.exec({"insert into FusenGroup(IDKEY,LABEL,VISIBLE) values(4,'家',1)"});
    if (inUse)
        db.exec({"insert into Fusen(IDKEY,USERID,FTYPE,FGROUP,TITLE) "
                 "values(1,'DefaultUser',1,4,'掃除')"});
    TestOptionsHost host(db.module(), db.folder());
    TOptionDlg dlg(host);
    control<QTableWidget>(dlg, QStringLiteral("gridGroup"))
        ->setCurrentCell(rowOfKey(dlg.groupRows(), 4), 1);
    platform.answerNextConfirm(answer);
    dlg.actGroupDelete->trigger();
    // The confirmation names the group by its label.
    QCOMPARE(platform.confirmations, QStringList{QStringLiteral("家 を削除しますか？")});
    QCOMPARE(db.scalar({"select count(*) from FusenGroup where IDKEY=4"}),
             deleted ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(host.hasGroup(QStringLiteral("家")), !deleted);
    // Only a completed delete reloads the host's group list.
    QCOMPARE(host.calls, deleted ? QStringList{"ReloadGroupList"} : QStringList{});
    QCOMPARE(platform.errors.size(), inUse ? 1 : 0);
    if (inUse) // the note keeps its group
        QCOMPARE(db.scalar({"select FGROUP from Fusen where IDKEY=1"}), QStringLiteral("4"));
    QVERIFY(db.module().Savepoints().isEmpty());
}

void TestOptions::typeGridCells()
{
    TestPlatform platform;
    TestDatabase db;
    // Type 2 gets a NULL text colour to show a blank cell.
    db.exec({"update FusenType set TEXTCOLOR=null where IDKEY=2"});
    TestOptionsHost host(db.module(), db.folder());
    TOptionDlg dlg(host);
    // Shown and exposed so the grid's viewport can be grabbed as painted.
    dlg.pages()->setCurrentIndex(1);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* grid = control<QTableWidget>(dlg, QStringLiteral("gridType"));
    grid->setCurrentCell(rowOfKey(dlg.typeRows(), 5), 0); // away from the rows checked
    const QImage shot = grid->viewport()->grab().toImage();
    const QColor base = grid->palette().color(QPalette::Base);
    auto cell = [&](int key, int column) {
        return grid->visualRect(grid->model()->index(rowOfKey(dlg.typeRows(), key), column));
    };
    auto at = [&](const QPoint& p) { return QColor(shot.pixel(p)); };

    // Type 1: R and G at level 127 (254, 254, 0); type 2: R alone; type 4: B alone.
    const std::pair<int, uint32_t> shades[] = {{1, ShadeColor(true, true, false, 127)},
                                               {2, ShadeColor(true, false, false, 127)},
                                               {4, ShadeColor(false, false, true, 127)}};
    // Column 4 is drawn from ShadeColor of each type's flags at level 127, converted with
    // WinColorToQColor.
    for (const auto& [key, shade] : shades)
        QCOMPARE(at(cell(key, 4).center()), WinColorToQColor(shade));
    QCOMPARE(at(cell(1, 4).center()), QColor(254, 254, 0));
    // Swatches are inset: 4 pixels at the sides, 2 at top and bottom.
    const QRect bg = cell(1, 2);
    QCOMPARE(at(bg.center()), WinColorToQColor(12648447));
    // left + 2 lies inside the 4-pixel side inset and shows the base colour, left + 6 lies past it
    // and shows the swatch; the top row lies inside the 2-pixel inset.
    QCOMPARE(at(QPoint(bg.left() + 2, bg.center().y())), base);
    QCOMPARE(at(QPoint(bg.right() - 2, bg.center().y())), base);
    QCOMPARE(at(QPoint(bg.center().x(), bg.top())), base);
    QCOMPARE(at(QPoint(bg.left() + 6, bg.center().y())), WinColorToQColor(12648447));
    // A NULL colour leaves the cell blank; black (0) is a swatch.
    QCOMPARE(at(cell(2, 1).center()), base);
    QCOMPARE(at(cell(1, 1).center()), QColor(Qt::black));
    // Every column is in view without scrolling.
    int width = 0;
    // The column widths together must fit in the viewport.
    for (int c = 0; c < grid->columnCount(); ++c)
        width += grid->columnWidth(c);
    QVERIFY(width <= grid->viewport()->width());
}

void TestOptions::groupGridIcons()
{
    TestPlatform platform;
    TestDatabase db;
    // Group 0 gets a NULL icon, group 1 icon 0, group 2 no icon (-1), group 3 icon 6, and group 4
    // icon 99 with BGCOLOR 255.
    db.exec({"update FusenGroup set ICONNUM=null where IDKEY=0"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(1,'a',0,1)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(2,'b',-1,1)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE) values(3,'c',6,1)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,ICONNUM,VISIBLE,BGCOLOR) values(4,'d',99,1,255)"});
    TestOptionsHost host(db.module(), db.folder());
    TOptionDlg dlg(host);
    dlg.pages()->setCurrentIndex(2);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* grid = control<QTableWidget>(dlg, QStringLiteral("gridGroup"));
    // Row 4 is made current, away from the rows whose icons are compared.
    grid->setCurrentCell(rowOfKey(dlg.groupRows(), 4), 1);
    const QImage shot = grid->viewport()->grab().toImage();
    auto iconArea = [&](int key) {
        const QRect r = grid->visualRect(grid->model()->index(rowOfKey(dlg.groupRows(), key), 0));
        // The icon is read from a 16 x 16 area 2 pixels right of and 1 pixel below the cell's
        // corner.
        return shot.copy(QRect(r.topLeft() + QPoint(2, 1), QSize(16, 16)));
    };
    auto uniform = [](const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != img.pixel(0, 0))
                    return false;
        return true;
    };
    // Groups 1 and 3 draw real icons, and different ones.
    QVERIFY(!uniform(iconArea(1)));
    QVERIFY(!uniform(iconArea(3)));
    QVERIFY(iconArea(1) != iconArea(3));
    // NULL draws the first icon; an index outside the list draws none.
    QCOMPARE(iconArea(0), iconArea(1));
    QVERIFY(uniform(iconArea(2)));
    // Group 2's area is plain base colour: no icon is drawn for -1.
    QCOMPARE(QColor(iconArea(2).pixel(0, 0)), grid->palette().color(QPalette::Base));
    // The colour columns of the group grid follow the same rule.
    const QRect bg = grid->visualRect(grid->model()->index(rowOfKey(dlg.groupRows(), 4), 3));
    // Group 4's BGCOLOR of 255 is drawn as (255, 0, 0); group 3 has no BGCOLOR, so its cell keeps
    // the base colour.
    QCOMPARE(QColor(shot.pixel(bg.center())), QColor(255, 0, 0));
    const QRect none = grid->visualRect(grid->model()->index(rowOfKey(dlg.groupRows(), 3), 3));
    QCOMPARE(QColor(shot.pixel(none.center())), grid->palette().color(QPalette::Base));
}

void TestOptions::layoutFits_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("shot");
    QTest::newRow("general") << 0 << "options-general.png";
    QTest::newRow("types") << 1 << "options-types.png";
    QTest::newRow("groups") << 2 << "options-groups.png";
    QTest::newRow("feeds") << 3 << "options-feeds.png";
}

void TestOptions::layoutFits()
{
    QFETCH(int, tab);
    QFETCH(QString, shot);
    TestPlatform platform;
    TestDatabase db;
    // Two extra groups with different colour columns and icons set, one of them hidden, give the
    // groups tab varied rows.
    db.exec({"insert into FusenGroup(IDKEY,LABEL,TEXTCOLOR,BGCOLOR,ICONNUM,VISIBLE) "
             "values(1,'仕事',255,12648447,2,1)"});
    db.exec({"insert into FusenGroup(IDKEY,LABEL,HTEXTCOLOR,LINKCOLOR,ICONNUM,VISIBLE) "
             "values(2,'家庭',16711680,32768,5,0)"});
    TestOptionsHost host(db.module(), db.folder());
    // A long backup folder path tests that the general tab's field still fits.
    host.settings().BackupFolder = QStringLiteral("/home/user/バックアップ");
    TOptionDlg* dlg = openOptions(host);
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    dlg->pages()->setCurrentIndex(tab);
    QWidget* page = dlg->pages()->widget(tab);
    QVERIFY(page->isVisible());
    saveShot(*dlg, shot);
    if (tab != 3) // the feed page is filled by the feed settings
        checkLayout(*page);
    closeWindow(dlg);
}

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
