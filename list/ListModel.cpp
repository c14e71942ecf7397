/*
 * A table model for the note list, fed by a background TListReader. Open, fetch and key requests
 * carry the current generation and return tickets. The reader's callback queues drain onto the
 * model's thread, where apply folds each result into FRows. Every Open and Close raises the
 * generation, so results of an earlier query only clear their tickets. FFetchTicket and
 * FKeysTicket mark the outstanding fetch and key read, and canFetchMore refuses while a fetch is
 * out. FindKey(id, readUpTo) and FetchAll read synchronously through WaitForReader.
 */
#include "ListModel.h"

#include "db/DBModBase.h"

#include <QLocale>

TListModel::TListModel(TdbmBase& db, QObject* parent)
    : QAbstractTableModel(parent), FDB(db), FReader(std::make_unique<TListReader>([this] {
          // On the reader's thread: the results are applied on ours.
          QMetaObject::invokeMethod(this, &TListModel::drain, Qt::QueuedConnection);
      }))
{}

// The reader is joined first: a statement in the engine is cancelled, so
// closing the window never waits for a search to end.
TListModel::~TListModel()
{
    FReader.reset();
}

QString TListModel::FieldName(int column)
{
    switch (column) {
    case colSTIME:
        return QStringLiteral("STIME");
    case colTITLE:
        return QStringLiteral("TITLE");
    case colMEMO:
        return QStringLiteral("MEMO");
    case colPRIORITY:
        return QStringLiteral("PRIORITY");
    case colTYPENAME:
        return QStringLiteral("TYPENAME");
    case colGROUPNAME:
        return QStringLiteral("GROUPNAME");
    }
    return QString();
}

QString TListModel::Title(int column)
{
    switch (column) {
    case colSTIME:
        return QStringLiteral("日付");
    case colTITLE:
        return QStringLiteral("タイトル");
    case colMEMO:
        return QStringLiteral("本文");
    case colPRIORITY:
        return QStringLiteral("優先度");
    case colTYPENAME:
        return QStringLiteral("タイプ");
    case colGROUPNAME:
        return QStringLiteral("グループ");
    }
    return QString();
}

// STIME is shown as, for example, 2020/01/05 09:30 in the format's notation, where nn is minutes.
QString TListModel::FormatDateTime(TDateTime t)
{
    return t.format(QStringLiteral("yyyy/mm/dd hh:nn"));
}

QString TListModel::FormatNumber(double v)
{
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    QString s = grouped.toString(v, 'f', 1);
    if (s.endsWith(QLatin1String(".0")))
        s.chop(2);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// A new generation turns every pending result into a stale one. FRows stays as it is until the
// Opened result replaces it.
void TListModel::Open(const TListFilter& filter, const TListSort& sort, const TListFollow& follow)
{
    ++FGeneration;
    FSql = BuildListSql(filter, sort);
    FOpen = true;
    FFetchTicket = 0;
    FKeysTicket = 0;
    post(FReader->Open(FGeneration, FDB.ConnectionParams(), filter, sort, follow, FirstBatch));
    setBusy(true);
}

// The reader is told and the model reset only when something was open or shown. The tickets and
// FBusy are cleared first, so a model that was busy reports false.
void TListModel::Close()
{
    const bool wasBusy = IsBusy();
    if (FOpen || !FRows.isEmpty()) {
        ++FGeneration;
        FReader->Close(FGeneration);
    }
    FFetchTicket = 0;
    FKeysTicket = 0;
    FBusy = false;
    if (FOpen || !FRows.isEmpty()) {
        beginResetModel();
        FRows.clear();
        // squeeze also frees the memory of a large list.
        FRows.squeeze();
        FOpen = false;
        FAtEnd = true;
        endResetModel();
    }
    if (wasBusy)
        Q_EMIT busyChanged(false);
}

void TListModel::setBusy(bool busy)
{
    // The signal follows IsBusy, which may differ from FBusy, and fires only when that value
    // changes.
    const bool before = IsBusy();
    FBusy = busy;
    if (IsBusy() != before)
        Q_EMIT busyChanged(IsBusy());
}

void TListModel::drain()
{
    std::vector<TListResult> results = FReader->Take();
    for (TListResult& r : results)
        apply(r);
}

void TListModel::apply(TListResult& r)
{
    // A stale or dropped result still clears its ticket, so fetchMore and the busy state are not
    // left blocked by it. setBusy(FBusy) re-checks busy once the keys ticket is gone.
    if (r.Generation != FGeneration || r.kind == TListResult::Dropped) {
        if (r.Ticket == FFetchTicket)
            FFetchTicket = 0;
        if (r.Ticket == FKeysTicket) {
            FKeysTicket = 0;
            setBusy(FBusy);
        }
        return;
    }
    switch (r.kind) {
    case TListResult::Opened:
        // A failed open empties the list, clears busy and signals failed.
        if (r.Error) {
            FDB.ShowError(*r.Error);
            beginResetModel();
            FRows.clear();
            FOpen = false;
            FAtEnd = true;
            endResetModel();
            setBusy(false);
            Q_EMIT failed();
            return;
        }
        beginResetModel();
        FRows = std::move(r.Rows);
        FAtEnd = r.AtEnd;
        endResetModel();
        setBusy(false);
        Q_EMIT opened(r.Target);
        Q_EMIT rowsFetched();
        return;
    case TListResult::Fetched:
        if (r.Ticket == FFetchTicket)
            FFetchTicket = 0;
        if (!r.Rows.isEmpty()) {
            // With 100 rows held and 50 arriving, rows 100 to 149 are inserted.
            const int first = static_cast<int>(FRows.size());
            beginInsertRows(QModelIndex(), first, first + static_cast<int>(r.Rows.size()) - 1);
            FRows.append(std::move(r.Rows));
            endInsertRows();
        }
        FAtEnd = r.AtEnd;
        // The list ends where reading failed.
        if (r.Error)
            FDB.ShowError(*r.Error);
        Q_EMIT rowsFetched();
        return;
    case TListResult::Keys:
        // A key result of an earlier ReadKeys is ignored.
        if (r.Ticket != FKeysTicket)
            return;
        FKeysTicket = 0;
        setBusy(FBusy);
        if (r.Error) {
            FDB.ShowError(*r.Error);
            // On error, keysRead still fires, with an empty list.
            r.KeyList.clear();
        }
        Q_EMIT keysRead(FKeysRule, r.KeyList);
        return;
    case TListResult::Dropped:
        return;
    }
}

int TListModel::FindKey(int32_t id) const
{
    for (int i = 0; i < FRows.size(); ++i)
        if (FRows[i].IDKEY == id)
            return i;
    return -1;
}

// Runs synchronously on the module's read transaction and is false on a database error as well as
// when the filter excludes the note.
bool TListModel::Holds(const TListFilter& filter, int32_t id)
{
    try {
        TDbQuery q(FDB.ReadTransaction(), BuildHoldsNoteSql(filter));
        BindListParams(q, filter);
        q.setParam(QStringLiteral("IDKEY"), id);
        q.open();
        return q.next();
    } catch (const EDatabaseError&) {
        return false; // shown by the module's error hook
    }
}

void TListModel::ReadKeys(const TListFilter& filter, int completed)
{
    // Without an open list, no keys are read and no signal is sent.
    if (!FOpen)
        return;
    const bool before = IsBusy();
    FKeysRule = completed;
    FKeysTicket = FReader->ReadKeys(FGeneration, FDB.ConnectionParams(), filter, completed);
    post(FKeysTicket);
    if (IsBusy() != before)
        Q_EMIT busyChanged(true);
}

void TListModel::WaitForReader()
{
    FReader->WaitFor(FLastTicket);
    drain();
}

int TListModel::FindKey(int32_t id, int readUpTo)
{
    int row = FindKey(id);
    // Batches are read synchronously until the key shows up, readUpTo rows are held, the list ends
    // or a batch adds nothing. Each batch is capped at readUpTo minus the rows held.
    while (row < 0 && FOpen && !FBusy && !FAtEnd && FRows.size() < readUpTo) {
        const int from = static_cast<int>(FRows.size());
        post(FFetchTicket = FReader->Fetch(FGeneration, std::min<int>(Batch, readUpTo - from)));
        WaitForReader();
        if (FRows.size() == from)
            break;
        // Only the rows just added are searched.
        for (int i = from; i < FRows.size() && row < 0; ++i)
            if (FRows[i].IDKEY == id)
                row = i;
    }
    return row;
}

void TListModel::FetchAll()
{
    WaitForReader();
    while (FOpen && !FBusy && !FAtEnd) {
        const qsizetype before = FRows.size();
        post(FFetchTicket = FReader->Fetch(FGeneration, Batch * 4));
        WaitForReader();
        // A round that adds nothing without reaching the end stops the loop instead of spinning.
        if (FRows.size() == before && !FAtEnd)
            break;
    }
}

int TListModel::CancelCount() const
{
    return FReader->CancelCount();
}

int TListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FRows.size())
        return QVariant();
    const TListRow& r = FRows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case colSTIME:
            // A note without STIME shows an empty date.
            return r.HasSTIME ? FormatDateTime(r.STIME) : QString();
        case colTITLE:
            return r.TITLE;
        case colMEMO:
            return r.MEMO;
        case colPRIORITY:
            return FormatNumber(r.PRIORITY);
        case colTYPENAME:
            return r.TYPENAME;
        case colGROUPNAME:
            return r.GROUPNAME;
        }
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == colPRIORITY)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case KeyRole:
        return r.IDKEY;
    case CompletedRole:
        return r.COMPLETED;
    }
    return QVariant();
}

QVariant TListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return Title(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString(); // the row indicator carries no numbers
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TListModel::canFetchMore(const QModelIndex& parent) const
{
    // Only one fetch is allowed out at a time, and none while the list is busy or at its end.
    return !parent.isValid() && FOpen && !FBusy && !FAtEnd && FFetchTicket == 0;
}

void TListModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        post(FFetchTicket = FReader->Fetch(FGeneration, Batch));
}
