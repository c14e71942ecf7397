/*
 * Provides the settings page that lists RSS feed configurations, and the dialog that edits one of
 * them. TRssPage reads the RSSCONFIG rows, joined with type and group labels, into FRows and shows
 * them in a four-column grid. Add, edit, delete and a click on the enabled column each write
 * through inUnitOfWork and then reload. TRssOptionDlg moves a TRssRow into its widgets with
 * LoadRow and back with SaveRow, decrypting and encrypting the password on the way. The page
 * fetches the type and group choices from its callbacks each time it opens a dialog.
 */
#include "RssOptions.h"

#include "RssThread.h"
#include "db/DBModBase.h"
#include "db/PasswordCipher.h"
#include "platform/Platform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString BasicHint = QStringLiteral(
    "フィードの取り込みの際にユーザー名とパスワードの認証が必要な場合、記入してください。");

// Object names let the widgets be found by name through findChild.
QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& hint)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hint);
    return e;
}

// findData returns -1 for an unknown key, which clears the selection; SaveRow then leaves that
// type or group unchanged in the row.
void selectKey(QComboBox* box, int32_t key)
{
    box->setCurrentIndex(box->findData(key));
}

// Runs f as one unit of work; on an error rolls back. Database errors were
// shown by the error hook; anything else is shown here.
template <typename F> bool inUnitOfWork(TdbmBase& db, F&& f)
{
    // If BeginWork itself throws, there is nothing to roll back.
    bool begun = false;
    try {
        db.BeginWork();
        begun = true;
        f();
        db.CommitWork();
        return true;
    } catch (const std::exception& e) {
        if (begun) {
            try {
                // An exception from the rollback is swallowed, so the caller still gets false and
                // sees the first error.
                db.RollbackWork();
            } catch (const std::exception&) {
            }
        }
        // Database errors are not shown again here, because the error hook has already reported
        // them.
        if (!dynamic_cast<const EDatabaseError*>(&e))
            platform::messages().showError(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

} // namespace

// Builds the form and the credentials box, then the buttons. FTypes and FGroups keep the choices
// for FormCreate.
TRssOptionDlg::TRssOptionDlg(const QList<TRssChoice>& types, const QList<TRssChoice>& groups,
                             QWidget* parent)
    : QDialog(parent), FTypes(types), FGroups(groups)
{
    setObjectName(QStringLiteral("RssOptionDlg"));
    setWindowTitle(QStringLiteral("RSSフィード"));
    auto* main = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    editTitle = makeEdit(this, "editTitle", QStringLiteral("わかりやすい名前を付けてください"));
    editUri = makeEdit(this, "editUri", QStringLiteral("RSS/AtomフィードのURLを指定してください"));
    editPort = makeEdit(this, "editPort",
                        QStringLiteral("ポート番号を指定してください。通常は 80 を指定します。"));
    editTitleFilter = makeEdit(this, "editTitleFilter",
                               QStringLiteral("タイトルにこの文字列が含まれるフィードのみを取得しま"
                                              "す。カンマで区切って複数の単語を指定できます。"));
    editContFilter = makeEdit(this, "editContFilter",
                              QStringLiteral("本文にこの文字列が含まれるフィードのみを取得します。"
                                             "カンマで区切って複数の単語を指定できます。"));
    editCatFilter = makeEdit(this, "editCatFilter",
                             QStringLiteral("ここで指定したカテゴリのフィードのみを取得します。カン"
                                            "マで区切って複数の単語を指定できます。"));
    form->addRow(QStringLiteral("タイトル"), editTitle);
    form->addRow(QStringLiteral("フィードアドレス"), editUri);
    form->addRow(QStringLiteral("Port番号"), editPort);
    form->addRow(QStringLiteral("タイトル文字列フィルタ"), editTitleFilter);
    form->addRow(QStringLiteral("本文文字列フィルタ"), editContFilter);
    form->addRow(QStringLiteral("カテゴリフィルタ"), editCatFilter);

    spinDateSpan = new QSpinBox(this);
    spinDateSpan->setObjectName(QStringLiteral("spinDateSpan"));
    // The span runs from 0 to 100 days and defaults to 7.
    spinDateSpan->setRange(0, 100);
    spinDateSpan->setValue(7);
    spinDateSpan->setToolTip(QStringLiteral("フィードの日付がこの日より前のものは取得しません。"));
    auto* span = new QHBoxLayout;
    span->addWidget(spinDateSpan);
    span->addWidget(new QLabel(QStringLiteral("日前まで"), this));
    span->addStretch();
    form->addRow(QStringLiteral("取得期間"), span);

    cboxFusenType = new QComboBox(this);
    cboxFusenType->setObjectName(QStringLiteral("cboxFusenType"));
    cboxFusenType->setToolTip(
        QStringLiteral("取り込んだフィードを付箋にするときの付箋タイプを指定してください"));
    cboxFusenGroup = new QComboBox(this);
    cboxFusenGroup->setObjectName(QStringLiteral("cboxFusenGroup"));
    cboxFusenGroup->setToolTip(
        QStringLiteral("取り込んだフィードを付箋にするときの付箋グループを指定してください"));
    form->addRow(QStringLiteral("付箋タイプ"), cboxFusenType);
    form->addRow(QStringLiteral("グループ"), cboxFusenGroup);
    main->addLayout(form);

    checkEnabled = new QCheckBox(QStringLiteral("有効"), this);
    checkEnabled->setObjectName(QStringLiteral("checkEnabled"));
    checkEnabled->setToolTip(
        QStringLiteral("このチェックを外すとフィードの取り込みは行われません"));
    // New feeds start enabled.
    checkEnabled->setChecked(true);
    checkBasic = new QCheckBox(QStringLiteral("BASIC認証"), this);
    checkBasic->setObjectName(QStringLiteral("checkBasic"));
    checkBasic->setToolTip(BasicHint);
    main->addWidget(checkEnabled);
    main->addWidget(checkBasic);

    gboxBasic = new QGroupBox(this);
    gboxBasic->setObjectName(QStringLiteral("gboxBasic"));
    gboxBasic->setToolTip(BasicHint);
    auto* basic = new QFormLayout(gboxBasic);
    // Both fields are parented to the group box, so checkBasicClick reaches them through
    // findChildren.
    editUserName = makeEdit(gboxBasic, "editUserName", BasicHint);
    editPassword = makeEdit(gboxBasic, "editPassword", BasicHint);
    editPassword->setEchoMode(QLineEdit::Password);
    basic->addRow(QStringLiteral("ユーザー名"), editUserName);
    basic->addRow(QStringLiteral("パスワード"), editPassword);
    main->addWidget(gboxBasic);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    main->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The toggled flag is dropped; the slot reads the check box again.
    connect(checkBasic, &QCheckBox::toggled, this, &TRssOptionDlg::checkBasicClick);

    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // Filling the combo boxes before sizing lets sizeHint account for their entries.
    FormCreate();
    // The dialog is fixed at its natural size, but at least 420 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
    const QRect area = platform::screens().primaryWorkArea();
    // Centers the dialog in the primary screen's work area.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TRssOptionDlg::FormCreate()
{
    // Each choice's second member is the shown text, and its first is the key stored as item data.
    // The first entry is selected, or none when the list is empty.
    cboxFusenType->clear();
    for (const TRssChoice& t : FTypes)
        cboxFusenType->addItem(t.second, t.first);
    cboxFusenType->setCurrentIndex(cboxFusenType->count() > 0 ? 0 : -1);
    cboxFusenGroup->clear();
    for (const TRssChoice& g : FGroups)
        cboxFusenGroup->addItem(g.second, g.first);
    cboxFusenGroup->setCurrentIndex(cboxFusenGroup->count() > 0 ? 0 : -1);
    // The BASIC box starts unchecked, so this disables the credential fields at first.
    checkBasicClick();
}

void TRssOptionDlg::checkBasicClick()
{
    const bool on = checkBasic->isChecked();
    // Toggles every widget inside the group box, including the labels QFormLayout created there.
    for (QWidget* w : gboxBasic->findChildren<QWidget*>())
        w->setEnabled(on);
}

void TRssOptionDlg::LoadRow(const TRssRow& row)
{
    editTitle->setText(row.TITLE);
    editUri->setText(row.FEEDURI);
    editTitleFilter->setText(row.TITLEFILTER);
    editContFilter->setText(row.CONTFILTER);
    editCatFilter->setText(row.CATFILTER);
    spinDateSpan->setValue(row.DATESPAN);
    selectKey(cboxFusenType, row.FUSENTYPE);
    selectKey(cboxFusenGroup, row.FUSENGROUP);
    checkEnabled->setChecked(row.ENABLED);
    checkBasic->setChecked(row.BASICAUTH);
    // setChecked emits toggled only when the state changes, so the explicit call also covers an
    // unchanged state.
    checkBasicClick();
    editUserName->setText(row.USERNAME);
    // The stored password is decrypted for editing, and SaveRow encrypts it again.
    editPassword->setText(DecryptPassword(row.PASSWD));
    // A null PORT shows as an empty field.
    editPort->setText(row.PORT.isNull() ? QString() : QString::number(row.PORT.toInt()));
}

// Overwrites the form's fields in row and leaves the rest, such as SEQNUM, as they were. Type and
// group are written only when a choice is selected.
void TRssOptionDlg::SaveRow(TRssRow& row, const QString& userID) const
{
    row.USERID = userID;
    row.TITLE = editTitle->text();
    row.FEEDURI = editUri->text();
    row.TITLEFILTER = editTitleFilter->text();
    row.CONTFILTER = editContFilter->text();
    row.CATFILTER = editCatFilter->text();
    row.DATESPAN = spinDateSpan->value();
    if (cboxFusenType->currentIndex() >= 0) {
        row.FUSENTYPE = cboxFusenType->currentData().toInt();
        row.TYPENAME = cboxFusenType->currentText();
    }
    if (cboxFusenGroup->currentIndex() >= 0) {
        row.FUSENGROUP = cboxFusenGroup->currentData().toInt();
        row.GROUPNAME = cboxFusenGroup->currentText();
    }
    row.ENABLED = checkEnabled->isChecked();
    row.BASICAUTH = checkBasic->isChecked();
    row.USERNAME = editUserName->text();
    // The field is encrypted whether or not BASIC authentication is checked.
    row.PASSWD = EncryptPassword(editPassword->text());
    bool ok = false;
    // An empty or non-numeric port falls back to 80: "" and "abc" give 80, while "8080" gives
    // 8080.
    const int port = editPort->text().trimmed().toInt(&ok);
    row.PORT = ok ? port : 80;
}

TRssPage::TRssPage(TdbmBase& db, QString userID, ChoiceSource types, ChoiceSource groups,
                   QWidget* page)
    : QWidget(page), FDB(db), FUserID(std::move(userID)), FTypes(std::move(types)),
      FGroups(std::move(groups))
{
    setObjectName(QStringLiteral("RssPage"));
    // A zero-margin layout on page holds this widget, so the page area is filled by it.
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    actRssAdd = new QAction(QStringLiteral("新規登録"), this);
    actRssEdit = new QAction(QStringLiteral("編集"), this);
    actRssDelete = new QAction(QStringLiteral("削除"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const char* names[] = {"btnRssAdd", "btnRssEdit", "btnRssDelete"};
    int i = 0;
    // Each action gets a push button whose click triggers the action, so buttons and actions reach
    // the same slots.
    for (QAction* a : {actRssAdd, actRssEdit, actRssDelete}) {
        auto* b = new QPushButton(a->text(), this);
        b->setObjectName(QLatin1String(names[i++]));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    gridRss = new QTableWidget(0, 4, this);
    gridRss->setObjectName(QStringLiteral("gridRss"));
    gridRss->setHorizontalHeaderLabels({QStringLiteral("有効"), QStringLiteral("TITLE"),
                                        QStringLiteral("付箋タイプ"), QStringLiteral("グループ")});
    gridRss->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    gridRss->verticalHeader()->setVisible(false);
    // Cells are never edited in place; the enabled column is changed through cellClicked instead.
    gridRss->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridRss->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridRss->setSelectionMode(QAbstractItemView::SingleSelection);
    gridRss->setColumnWidth(0, 29);
    gridRss->setColumnWidth(1, 216);
    gridRss->setColumnWidth(2, 125);
    gridRss->setColumnWidth(3, 125);
    layout->addWidget(gridRss);

    connect(actRssAdd, &QAction::triggered, this, &TRssPage::actRssAddExecute);
    connect(actRssEdit, &QAction::triggered, this, &TRssPage::actRssEditExecute);
    connect(actRssDelete, &QAction::triggered, this, &TRssPage::actRssDeleteExecute);
    connect(gridRss, &QTableWidget::cellClicked, this, &TRssPage::gridRssCellClick);
    // The lambda drops the cell coordinates; actRssEditExecute works on currentRow.
    connect(gridRss, &QTableWidget::cellDoubleClicked, this, [this] { actRssEditExecute(); });

    // By default the dialog runs modally and counts as accepted only on OK. Because the runner is
    // a member, it can be swapped for one that does not block.
    FEditorRunner = [](TRssOptionDlg& d) { return d.exec() == QDialog::Accepted; };
    reload();
}

int TRssPage::currentRow() const
{
    return gridRss->currentRow();
}

void TRssPage::setCurrentRow(int row)
{
    gridRss->setCurrentCell(row, 1);
}

void TRssPage::reload()
{
    // The position is taken before FRows is cleared, so fillGrid can restore it.
    const int current = currentRow();
    FRows.clear();
    try {
        // The inner joins list only rows whose type and group keys match a label.
        TDbQuery q(FDB.ReadTransaction(),
                   {"select R.*,T.LABEL TYPENAME,G.LABEL GROUPNAME from RSSCONFIG R",
                    "join FUSENTYPE T on R.FUSENTYPE=T.IDKEY",
                    "join FUSENGROUP G on R.FUSENGROUP=G.IDKEY"});
        q.open();
        while (q.next()) {
            TRssRow r;
            r.USERID = q.field("USERID").asString();
            r.SEQNUM = q.field("SEQNUM").asInt();
            r.TITLE = q.field("TITLE").asString();
            r.FEEDURI = q.field("FEEDURI").asString();
            // PORT is kept as a variant, so a null port stays apart from a number.
            r.PORT = q.field("PORT").value();
            r.TITLEFILTER = q.field("TITLEFILTER").asString();
            r.CONTFILTER = q.field("CONTFILTER").asString();
            r.CATFILTER = q.field("CATFILTER").asString();
            r.DATESPAN = q.field("DATESPAN").asInt();
            r.FUSENTYPE = q.field("FUSENTYPE").asInt();
            r.FUSENGROUP = q.field("FUSENGROUP").asInt();
            r.ENABLED = q.field("ENABLED").asBool();
            r.BASICAUTH = q.field("BASICAUTH").asBool();
            r.USERNAME = q.field("USERNAME").asString();
            r.PASSWD = q.field("PASSWD").asString();
            r.TYPENAME = q.field("TYPENAME").asString();
            r.GROUPNAME = q.field("GROUPNAME").asString();
            FRows << r;
        }
    } catch (const EDatabaseError&) {
        // shown by the error hook; the grid stays as far as it got
    }
    fillGrid(current);
}

void TRssPage::fillGrid(int current)
{
    // setRowCount drops rows beyond the new count, and every remaining cell gets a new item below.
    gridRss->setRowCount(int(FRows.size()));
    for (int i = 0; i < FRows.size(); ++i) {
        const TRssRow& r = FRows[i];
        auto* check = new QTableWidgetItem;
        // Without ItemIsUserCheckable the check box does not change on a click; gridRssCellClick
        // writes the database, and reload redraws the box.
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        check->setCheckState(r.ENABLED ? Qt::Checked : Qt::Unchecked);
        gridRss->setItem(i, 0, check);
        gridRss->setItem(i, 1, new QTableWidgetItem(r.TITLE));
        gridRss->setItem(i, 2, new QTableWidgetItem(r.TYPENAME));
        gridRss->setItem(i, 3, new QTableWidgetItem(r.GROUPNAME));
        // Why a feed brings nothing: its last fetch or parse error.
        const QString error = TRssThread::LastFeedError(r.USERID, r.SEQNUM);
        // The tooltip shows the feed URL, plus a line with the last import error when there is
        // one.
        const QString hint =
            error.isEmpty() ? r.FEEDURI : r.FEEDURI + QStringLiteral("\n取り込みエラー: ") + error;
        for (int c = 0; c < 4; ++c)
            gridRss->item(i, c)->setToolTip(hint);
    }
    if (!FRows.isEmpty())
        setCurrentRow(std::clamp(current, 0, int(FRows.size()) - 1));
}

bool TRssPage::run(TRssOptionDlg& dialog)
{
    return FEditorRunner(dialog);
}

// Inserts when isNew and otherwise updates the row keyed by old, so old must be non-null for
// updates. Returns false when the unit of work failed.
bool TRssPage::store(const TRssRow& r, bool isNew, const TRssRow* old)
{
    return inUnitOfWork(FDB, [&] {
        TDbQuery q(FDB.UpdateTransaction());
        if (isNew) {
            // INTERVAL is quoted as a column because it is an SQL keyword; its parameter name
            // needs no quotes.
            q.setSQL(QStringList{"INSERT INTO RSSCONFIG(",
                                 "    USERID,",
                                 "    SEQNUM,",
                                 "    FEEDURI,",
                                 "    TITLE,",
                                 "    DATESPAN,",
                                 "    TITLEFILTER,",
                                 "    CONTFILTER,",
                                 "    CATFILTER,",
                                 "    FUSENTYPE,",
                                 "    FUSENGROUP,",
                                 "    ENABLED,",
                                 "    BASICAUTH,",
                                 "    USERNAME,",
                                 "    PASSWD,",
                                 "    PORT,",
                                 "    \"INTERVAL\"",
                                 ")",
                                 "VALUES(",
                                 "    :USERID,",
                                 "    :SEQNUM,",
                                 "    :FEEDURI,",
                                 "    :TITLE,",
                                 "    :DATESPAN,",
                                 "    :TITLEFILTER,",
                                 "    :CONTFILTER,",
                                 "    :CATFILTER,",
                                 "    :FUSENTYPE,",
                                 "    :FUSENGROUP,",
                                 "    :ENABLED,",
                                 "    :BASICAUTH,",
                                 "    :USERNAME,",
                                 "    :PASSWD,",
                                 "    :PORT,",
                                 "    :INTERVAL",
                                 ")"});
            q.setNull("SEQNUM"); // assigned by the database
        } else {
            q.setSQL(QStringList{"UPDATE RSSCONFIG",
                                 "SET ",
                                 "    USERID = :USERID,",
                                 "    SEQNUM = :SEQNUM,",
                                 "    FEEDURI = :FEEDURI, ",
                                 "    TITLE = :TITLE,",
                                 "    DATESPAN = :DATESPAN,",
                                 "    TITLEFILTER = :TITLEFILTER,",
                                 "    CONTFILTER = :CONTFILTER,",
                                 "    CATFILTER = :CATFILTER,",
                                 "    FUSENTYPE = :FUSENTYPE,",
                                 "    FUSENGROUP = :FUSENGROUP,",
                                 "    ENABLED = :ENABLED,",
                                 "    BASICAUTH = :BASICAUTH,",
                                 "    USERNAME = :USERNAME,",
                                 "    PASSWD = :PASSWD,",
                                 "    PORT = :PORT,",
                                 "    \"INTERVAL\" = :INTERVAL",
                                 "",
                                 "WHERE",
                                 "    USERID = :OLD_USERID",
                                 "    and SEQNUM = :OLD_SEQNUM"});
            // The WHERE clause uses the old key, so the row is found even if USERID or SEQNUM
            // changes.
            q.setParam("SEQNUM", r.SEQNUM);
            q.setParam("OLD_USERID", old->USERID);
            q.setParam("OLD_SEQNUM", old->SEQNUM);
        }
        q.setParam("USERID", r.USERID);
        q.setParam("FEEDURI", r.FEEDURI);
        q.setParam("TITLE", r.TITLE);
        q.setParam("DATESPAN", r.DATESPAN);
        q.setParam("TITLEFILTER", r.TITLEFILTER);
        q.setParam("CONTFILTER", r.CONTFILTER);
        q.setParam("CATFILTER", r.CATFILTER);
        q.setParam("FUSENTYPE", r.FUSENTYPE);
        q.setParam("FUSENGROUP", r.FUSENGROUP);
        q.setParam("ENABLED", r.ENABLED);
        q.setParam("BASICAUTH", r.BASICAUTH);
        q.setParam("USERNAME", r.USERNAME);
        q.setParam("PASSWD", r.PASSWD);
        // A null port is written as NULL rather than 0.
        if (r.PORT.isNull())
            q.setNull("PORT");
        else
            q.setParam("PORT", r.PORT.toInt());
        // INTERVAL is always written as 0.
        q.setParam("INTERVAL", 0);
        q.execute();
    });
}

void TRssPage::actRssAddExecute()
{
    TRssOptionDlg dialog(FTypes(), FGroups(), window());
    dialog.setWindowTitle(QStringLiteral("RSSフィード情報 新規登録"));
    // A new feed starts with port 80 in the form.
    dialog.editPort->setText(QStringLiteral("80"));
    if (!run(dialog))
        return;
    TRssRow row;
    dialog.SaveRow(row, FUserID);
    if (store(row, true))
        reload();
    // Selects the grid's last row.
    setCurrentRow(int(FRows.size()) - 1);
}

void TRssPage::actRssEditExecute()
{
    const int i = currentRow();
    if (i < 0 || i >= FRows.size())
        return;
    // A copy is taken because reload replaces FRows. Seeding row from it keeps SEQNUM and the
    // fields the form does not show.
    const TRssRow old = FRows[i];
    TRssOptionDlg dialog(FTypes(), FGroups(), window());
    dialog.setWindowTitle(QStringLiteral("RSSフィード情報編集"));
    dialog.LoadRow(old);
    if (!run(dialog))
        return;
    TRssRow row = old;
    dialog.SaveRow(row, FUserID);
    store(row, false, &old);
    // The page reloads whether or not the store succeeded, so the grid shows what the database
    // holds.
    reload();
}

void TRssPage::actRssDeleteExecute()
{
    const int i = currentRow();
    if (i < 0 || i >= FRows.size())
        return;
    const TRssRow r = FRows[i];
    // Deletion happens only after the user confirms a prompt naming the feed's title.
    if (!platform::messages().confirm(r.TITLE + QStringLiteral(" を削除しますか？")))
        return;
    inUnitOfWork(FDB, [&] {
        TDbQuery q(FDB.UpdateTransaction(),
                   {"DELETE FROM", "    RSSCONFIG", "WHERE", "        USERID = :OLD_USERID",
                    "    and SEQNUM = :OLD_SEQNUM"});
        q.setParam("OLD_USERID", r.USERID);
        q.setParam("OLD_SEQNUM", r.SEQNUM);
        q.execute();
    });
    reload();
}

void TRssPage::gridRssCellClick(int row, int column)
{
    // Only clicks in the enabled column, on an existing row, change anything.
    if (column != 0 || row < 0 || row >= FRows.size())
        return;
    const TRssRow r = FRows[row];
    inUnitOfWork(FDB, [&] {
        TDbQuery q(FDB.UpdateTransaction(),
                   {"UPDATE RSSCONFIG SET ENABLED = :ENABLED",
                    "WHERE USERID = :OLD_USERID and SEQNUM = :OLD_SEQNUM"});
        // Writes the opposite of the loaded ENABLED value, not of the grid's check box; the reload
        // then shows the new state.
        q.setParam("ENABLED", !r.ENABLED);
        q.setParam("OLD_USERID", r.USERID);
        q.setParam("OLD_SEQNUM", r.SEQNUM);
        q.execute();
    });
    reload();
}
