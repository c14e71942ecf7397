#pragma once

#include "notes/DateTime.h"

#include <QList>
#include <cstdint>

class QComboBox;
class TFusenForm;
class TFusenGroup;
class TTypeList;

// A note's start and end, type and group.
class TPropertyDlg : public TDateDialog
{
    Q_OBJECT
public:
    TPropertyDlg(const TTypeList& types, const TFusenGroup& groups, QWidget* parent = nullptr);

    // Caption, dates, and the lines of the note's type and group (none when
    // its key is not listed).
    void LoadFrom(const TFusenForm& note, TDateTime now);
    // What OK does to the note: its dates, then the type and the group of
    // the selected lines. The note counts as changed, so they are stored.
    void ApplyTo(TFusenForm& note) const;

    QComboBox* comboType = nullptr;
    QComboBox* comboGroup = nullptr;
};

// "プロパティ …": the dialog over the note; OK changes the note.
void ExecuteProperty(TFusenForm& note);
