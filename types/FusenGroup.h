#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>

class TdbmBase;

// One group in memory. An empty colour is "not set" (NULL in the database),
// kept apart from black so that writing the groups back never loses a colour.
struct TGroupRecord
{
    int32_t IDKEY = 0;
    QString LABEL;
    std::optional<uint32_t> TEXTCOLOR;
    std::optional<uint32_t> BGCOLOR;
    std::optional<uint32_t> HTEXTCOLOR;
    std::optional<uint32_t> LINKCOLOR;
    int32_t ICONNUM = 0; // index into the group icons; NULL reads as 0
    bool VISIBLE = true;
};

// The lookup errors of the group list; their texts are shown as they stand.
class EGroupError : public std::runtime_error
{
public:
    explicit EGroupError(const QString& text) : std::runtime_error(text.toStdString()), FText(text)
    {}
    const QString& text() const { return FText; }

private:
    QString FText;
};

// The groups, in IDKEY order as loaded.
class TFusenGroup
{
public:
    explicit TFusenGroup(TdbmBase& db) : FDB(db) {}

    // Replaces the list with the rows of FUSENGROUP. When the read fails the
    // list stays as it was: an empty list would lift the group filter.
    void Load();
    // Writes one group, or every group for -1, in one unit of work: all or none.
    void Save(int32_t id = -1);

    int IndexOfID(int32_t id) const; // EGroupError "GroupIDが見つかりません"
    QString LabelOfID(int32_t id) const;
    int Count() const { return FItems.size(); }
    const TGroupRecord&
    Items(int index) const; // EGroupError "GroupListのインデックス範囲を超えています"
    TGroupRecord& Items(int index);

    // One line per group: its label, with the IDKEY beside it.
    void FillStrings(QStringList& labels, QList<int32_t>& ids) const;

    // Every group visible, or every group hidden: no group condition.
    // Otherwise the visible groups' keys in list order.
    bool HasMixedVisibility() const;
    QList<int32_t> VisibleIDs() const;

private:
    TdbmBase& FDB;
    QList<TGroupRecord> FItems;
};
