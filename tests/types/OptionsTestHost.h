/*
 * Stands in for the main window behind TOptionsHost: the group and type lists are real and read
 * from the test's database, while settings, icons and the timer are plain members. Each host call
 * the dialogs make is appended by name to calls. The reload and menu calls also refresh the real
 * lists, so a test can check both the order of calls and what they did. failSave and
 * failCloseAllNotes make saving or closing fail on demand. checkLayout and saveShot are free
 * helpers for checking and photographing a dialog page.
 */
#pragma once

#include "db/DBModFusen.h"
#include "db/Settings.h"
#include "platform/IniFile.h"
#include "types/FusenGroup.h"
#include "types/GroupIcons.h"
#include "types/OptionsHost.h"
#include "types/TypeList.h"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <stdexcept>

// The main window as the options dialog and the group filter see it: real
// type and group lists over the test's database, and a record of the calls.
class TestOptionsHost : public TOptionsHost
{
public:
    // Groups and types are read once here, so the dialog starts from the database as it was at
    // construction. BuildMenu must come after the type reload because it copies the type labels.
    // The timer gets an interval but stays stopped until a test starts it.
    TestOptionsHost(TdbmNotes& db, const QString& folder) : FDb(db), FGroups(db), FFolder(folder)
    {
        FGroups.Load();
        FTypes.Reload(db);
        BuildMenu();
        FTimer.setInterval(60000);
    }

    TSettings& settings() override { return FSettings; }
    TdbmBase& db() override { return FDb; }
    TFusenGroup& groups() override { return FGroups; }
    const TGroupIcons& groupIcons() override { return FIcons; }
    QTimer& timer() override { return FTimer; }
    void ReloadTypeList() override
    {
        calls << QStringLiteral("ReloadTypeList");
        FTypes.Reload(FDb);
    }
    void ReloadGroupList() override
    {
        calls << QStringLiteral("ReloadGroupList");
        FGroups.Load();
    }
    void CloseAllNotes() override
    {
        calls << QStringLiteral("CloseAllNotes");
        // The call is recorded before the throw, so a failed close still shows in calls.
        if (failCloseAllNotes)
            throw std::runtime_error("notes could not be closed");
    }
    void LoadDesktopNotes(bool arrange, bool beep) override
    {
        // A bool passed to arg prints as 1 or 0, so arrange=true with beep=false is recorded as
        // "LoadDesktopNotes(1,0)".
        calls << QStringLiteral("LoadDesktopNotes(%1,%2)").arg(arrange).arg(beep);
    }
    void BuildNewNoteMenu() override
    {
        calls << QStringLiteral("BuildNewNoteMenu");
        BuildMenu();
    }
    bool SaveIniSettings(QString* error) override
    {
        calls << QStringLiteral("SaveIniSettings");
        // The failure writes nothing to the file and fills error only when the caller passed one.
        if (failSave) {
            if (error)
                *error = QStringLiteral("disk full");
            return false;
        }
        // A successful save writes the in-memory settings to Kwil.ini in the test folder and
        // returns the file's own save result.
        TIniFile ini(iniFile());
        FSettings.write(ini);
        return ini.save(error);
    }
    QString programFile() override { return FFolder + QStringLiteral("/kwil"); }

    QString iniFile() const { return FFolder + QStringLiteral("/Kwil.ini"); }
    // The settings as the file holds them now.
    TSettings savedSettings() const
    {
        // Reads the file afresh rather than returning FSettings, so a test can tell what reached
        // the disk from what was only changed in memory.
        TSettings s;
        s.read(TIniFile(iniFile()));
        return s;
    }
    const TTypeList& types() const { return FTypes; }
    bool hasGroup(const QString& label) const
    {
        // Linear scan in list order; the first matching label wins, so duplicate labels still give
        // true.
        for (int i = 0; i < FGroups.Count(); ++i)
            if (FGroups.Items(i).LABEL == label)
                return true;
        return false;
    }

    QStringList calls;
    QStringList newNoteMenu; // the type labels as the menu was last built
    // Set by a test before the call it should break; they stay set until cleared.
    bool failSave = false;
    bool failCloseAllNotes = false;

private:
    void BuildMenu()
    {
        // Cleared first so each rebuild replaces the menu instead of appending to it.
        newNoteMenu.clear();
        for (const TTypeEntry& t : FTypes.items())
            newNoteMenu << t.LABEL;
    }

    TdbmNotes& FDb;
    TFusenGroup FGroups;
    TTypeList FTypes;
    TGroupIcons FIcons;
    QTimer FTimer;
    TSettings FSettings;
    QString FFolder;
};

// Every caption on page shows in full inside it and no two of its controls
// overlap. Composite controls (spin boxes, combo boxes, grids) count as one.
inline void checkLayout(QWidget& page)
{
    // Keeps each visible widget whose ancestors up to the page are all group boxes. Any other
    // parent, such as a spin box or list, marks the widget as an inner part and drops it, so a
    // composite control counts once.
    QList<QWidget*> controls;
    for (QWidget* w : page.findChildren<QWidget*>()) {
        // isVisibleTo asks relative to the page, so a control hidden on its own is skipped even
        // when the page itself is not shown yet.
        if (!w->isVisibleTo(&page))
            continue;
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != &page; p = p->parentWidget())
            if (!qobject_cast<QGroupBox*>(p))
                inner = true;
        if (inner)
            continue;
        controls << w;
    }
    // An empty list would let every check below pass without looking at anything.
    QVERIFY(!controls.isEmpty());
    const QRect inside = page.rect();
    // Maps each widget's origin to page coordinates, so controls inside group boxes compare
    // against controls placed directly on the page.
    auto rectOf = [&](QWidget* w) { return QRect(w->mapTo(&page, QPoint(0, 0)), w->size()); };
    // Picks a name for failure messages: the object name, then a label's text, then the class
    // name.
    auto nameOf = [](QWidget* w) {
        QString name = w->objectName();
        if (auto* label = qobject_cast<QLabel*>(w); label && name.isEmpty())
            name = label->text();
        return name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name;
    };
    for (QWidget* w : controls) {
        const QString name = nameOf(w);
        QVERIFY2(inside.contains(rectOf(w)), qPrintable(name));
        // Each control must get at least its minimum size hint. Labels, buttons and spin boxes
        // must also get their full size hint, so their text is not clipped.
        QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(name));
        QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(name));
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
            qobject_cast<QSpinBox*>(w))
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(name));
        // A frame's title needs its width too.
        if (auto* box = qobject_cast<QGroupBox*>(w))
            QVERIFY2(box->width() >= box->minimumSizeHint().width(), qPrintable(name));
    }
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            // A group box always overlaps the controls it holds, so ancestor and descendant pairs
            // are skipped.
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            QVERIFY2(!rectOf(a).intersects(rectOf(b)),
                     qPrintable(nameOf(a) + QLatin1Char('/') + nameOf(b)));
        }
    }
}

// Saves w as a picture when KWIL_SHOTS names a folder.
inline void saveShot(QWidget& w, const QString& name)
{
    const QString shots = qEnvironmentVariable("KWIL_SHOTS");
    // With the variable unset or empty, no picture is taken and the test does not depend on it.
    if (shots.isEmpty())
        return;
    // mkpath creates any missing parent folders; the picture's format follows the extension of
    // name.
    QDir().mkpath(shots);
    QVERIFY(w.grab().save(QDir(shots).filePath(name)));
}
