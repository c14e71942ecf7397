#pragma once

#include "ListQuery.h"
#include "ListReader.h"
#include "platform/DateTime.h"

#include <QAbstractTableModel>
#include <QList>
#include <memory>

class TdbmBase;
class TListReader;

// The grid's data set: the list statement's open cursor, read as far as the
// view has asked. The statement runs on a reader thread with an attachment
// of its own: Open() and fetchMore() return at once, and the rows arrive a
// moment later (opened(), rowsFetched()). Rows arrive in batches, so the
// first screen is shown as soon as the engine delivers it. A newer Open()
// cancels an older one still in the engine; only the latest is ever shown.
//
// The model is "open" from Open() to Close() even after its cursor has
// delivered the last row; the window closes it while it is hidden.
class TListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        colSTIME,
        colTITLE,
        colMEMO,
        colPRIORITY,
        colTYPENAME,
        colGROUPNAME,
        ColumnCount
    };
    enum Role
    {
        KeyRole = Qt::UserRole + 1, // IDKEY
        CompletedRole,              // bool
    };

    explicit TListModel(TdbmBase& db, QObject* parent = nullptr);
    ~TListModel() override;

    // The VW_FUSEN column and the title of a grid column.
    static QString FieldName(int column);
    static QString Title(int column);
    // "yyyy/mm/dd hh:nn" and "#,##0.#".
    static QString FormatDateTime(TDateTime t);
    static QString FormatNumber(double v);
    // The body folded into one line of at most ExcerptLength characters.
    static QString Excerpt(const QString& memo) { return ListExcerpt(memo); }
    static constexpr int ExcerptLength = ListExcerptLength;

    // Starts the statement built from filter and sort. The rows held so far
    // stay until its first rows arrive and replace them (opened()); follow
    // says what to read beyond them. A database error is shown by the
    // module and leaves the model closed (failed()).
    void Open(const TListFilter& filter, const TListSort& sort,
              const TListFollow& follow = TListFollow());
    void Close();
    bool IsOpen() const { return FOpen; }
    // An opening or a reading of keys is on its way.
    bool IsBusy() const { return FBusy || FKeysTicket != 0; }
    bool IsReadingKeys() const { return FKeysTicket != 0; }
    // The statement of the last Open().
    const QStringList& sql() const { return FSql; }
    // Whether the cursor has delivered its last row.
    bool AtEnd() const { return FAtEnd; }

    const TListRow& Row(int row) const { return FRows.at(row); }
    // The row of a note among the rows held; -1 when it is not there.
    int FindKey(int32_t id) const;
    // Whether the note is among the rows of filter, asked of the database
    // without reading the result (false after an error, which was shown).
    bool Holds(const TListFilter& filter, int32_t id);
    // Asks for every key of the rows of filter (completed >= 0: only those
    // with that completion) without reading the rows; keysRead() brings them.
    void ReadKeys(const TListFilter& filter, int completed);

    // Blocking forms for tests and benchmarks (the window never waits):
    // waits until what was asked of the reader has arrived and is applied.
    void WaitForReader();
    // The row of a note, reading further rows while fewer than readUpTo
    // are held; -1 when it is not there.
    int FindKey(int32_t id, int readUpTo);
    // Reads every remaining row.
    void FetchAll();
    // Statements the reader stopped in the engine for a newer one.
    int CancelCount() const;

    static constexpr int FirstBatch = 100;
    static constexpr int Batch = 500;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    // More rows arrived (or the end was reached); for the status line.
    void rowsFetched();
    // The first rows of the latest Open() replaced the rows held; target is
    // the followed note's row, -1 when it is not among them.
    void opened(int target);
    // The latest Open() failed (the error has been shown).
    void failed();
    void busyChanged(bool busy);
    // The keys asked for by the latest ReadKeys(); none after an error (shown).
    void keysRead(int completed, const QList<int32_t>& keys);

private:
    void drain();
    void apply(TListResult& r);
    void setBusy(bool busy);
    void post(quint64 ticket) { FLastTicket = ticket; }

    TdbmBase& FDB;
    std::unique_ptr<TListReader> FReader;
    QList<TListRow> FRows;
    QStringList FSql;
    quint64 FGeneration = 0;
    quint64 FLastTicket = 0;
    quint64 FFetchTicket = 0; // a fetch on its way
    quint64 FKeysTicket = 0;
    int FKeysRule = -1;
    bool FOpen = false;
    bool FBusy = false;
    bool FAtEnd = true;
};
