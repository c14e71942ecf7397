#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class TdbmBase;

// An entry of the type or group combo box: the IDKEY and the label.
using TRssChoice = QPair<int32_t, QString>;

// One RSSCONFIG row as the feed page edits it. NULL columns read as the
// stored-value conventions say (empty text, 0, false); PORT keeps its NULL.
struct TRssRow
{
    QString USERID;
    int32_t SEQNUM = 0;
    QString TITLE;
    QString FEEDURI;
    QVariant PORT;
    QString TITLEFILTER;
    QString CONTFILTER;
    QString CATFILTER;
    int32_t DATESPAN = 7;
    int32_t FUSENTYPE = 0;
    int32_t FUSENGROUP = 0;
    bool ENABLED = true;
    bool BASICAUTH = false;
    QString USERNAME;
    QString PASSWD; // stored (enciphered) form
    QString TYPENAME;
    QString GROUPNAME;
};

// The subscription editor: every field of one subscription.
class TRssOptionDlg : public QDialog
{
    Q_OBJECT
public:
    TRssOptionDlg(const QList<TRssChoice>& types, const QList<TRssChoice>& groups,
                  QWidget* parent = nullptr);

    // Fills the controls from a stored row (the edit command).
    void LoadRow(const TRssRow& row);
    // Writes the controls into the row (user ID, texts, keys, flags,
    // enciphered password, port, interval). A combo box without a selection
    // keeps the row's key.
    void SaveRow(TRssRow& row, const QString& userID) const;

    void FormCreate();
    void checkBasicClick();

    QLineEdit* editTitle;
    QLineEdit* editUri;
    QLineEdit* editPort;
    QLineEdit* editTitleFilter;
    QLineEdit* editContFilter;
    QLineEdit* editCatFilter;
    QSpinBox* spinDateSpan;
    QComboBox* cboxFusenType;
    QComboBox* cboxFusenGroup;
    QCheckBox* checkEnabled;
    QCheckBox* checkBasic;
    QGroupBox* gboxBasic;
    QLineEdit* editUserName;
    QLineEdit* editPassword;

private:
    QList<TRssChoice> FTypes;
    QList<TRssChoice> FGroups;
};

// The "RSSフィード" page of the options dialog: the grid of subscriptions and
// the add, edit and delete commands; each change is committed at once.
class TRssPage : public QWidget
{
    Q_OBJECT
public:
    using ChoiceSource = std::function<QList<TRssChoice>()>;
    // Runs the editor modally; true for OK. Tests answer it.
    using EditorRunner = std::function<bool(TRssOptionDlg& dialog)>;

    // Fills `page` (the options dialog's tab). Reads the rows at once.
    TRssPage(TdbmBase& db, QString userID, ChoiceSource types, ChoiceSource groups, QWidget* page);

    void setEditorRunner(EditorRunner runner) { FEditorRunner = std::move(runner); }
    const QList<TRssRow>& rows() const { return FRows; }
    int currentRow() const;
    void setCurrentRow(int row);

    void actRssAddExecute();
    void actRssEditExecute();
    void actRssDeleteExecute();
    void gridRssCellClick(int row, int column);
    // Rereads the rows (type and group names current).
    void reload();

    QAction* actRssAdd;
    QAction* actRssEdit;
    QAction* actRssDelete;
    QTableWidget* gridRss;

private:
    bool run(TRssOptionDlg& dialog);
    void fillGrid(int current);
    // Inserts or updates in one unit of work; false when it failed (shown).
    bool store(const TRssRow& row, bool isNew, const TRssRow* old = nullptr);

    TdbmBase& FDB;
    QString FUserID;
    ChoiceSource FTypes;
    ChoiceSource FGroups;
    EditorRunner FEditorRunner;
    QList<TRssRow> FRows;
};
