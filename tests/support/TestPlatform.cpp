/*
 * Supplies a recording fake for each platform service. Every fake keeps a pointer back to
 * TestPlatform, writes what it was asked into that object's public lists, and reads scripted
 * values from it. confirm, pick and the save dialog take their answers from queues in order, and
 * fail the running test when a call comes with nothing queued. The constructor installs all the
 * fakes and keeps the services they replace. The destructor puts those services back before
 * deleting the fakes.
 */
#include "TestPlatform.h"

#include <QTest>

class TestMessages : public platform::Messages
{
public:
    explicit TestMessages(TestPlatform* p) : P(p) {}
    void showMessage(const QString& text) override
    {
        // Each call goes into its own list and into the shared log, so the order across kinds of
        // calls can be checked.
        P->messages << text;
        P->log << QStringLiteral("message: ") + text;
    }
    void showError(const QString& text) override
    {
        P->errors << text;
        P->log << QStringLiteral("error: ") + text;
    }
    bool confirm(const QString& text) override
    {
        P->confirmations << text;
        P->log << QStringLiteral("confirm: ") + text;
        // An unqueued confirmation marks the test as failed through qFail and answers false.
        if (P->FAnswers.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("unexpected confirmation: ") + text), __FILE__,
                         __LINE__);
            return false;
        }
        // Answers come out first in, first out: queuing true and then false answers the first call
        // true.
        return P->FAnswers.dequeue();
    }
    TestPlatform* P;
};

class TestClock : public platform::Clock
{
public:
    explicit TestClock(TestPlatform* p) : P(p) {}
    TDateTime now() const override { return P->FNow; }
    TestPlatform* P;
};

class TestScreens : public platform::Screens
{
public:
    explicit TestScreens(TestPlatform* p) : P(p) {}
    QRect primaryWorkArea() const override
    {
        // With no configured areas, there is a single 1280×1024 area at the origin. Otherwise the
        // first configured area is the primary one.
        return P->FAreas.isEmpty() ? QRect(0, 0, 1280, 1024) : P->FAreas.first();
    }
    QList<QRect> workAreas() const override
    {
        // With no configured areas, this returns a one-element list holding the default primary
        // area.
        return P->FAreas.isEmpty() ? QList<QRect>{primaryWorkArea()} : P->FAreas;
    }
    TestPlatform* P;
};

class TestClipboard : public platform::Clipboard
{
public:
    explicit TestClipboard(TestPlatform* p) : P(p) {}
    QString text() const override { return P->clipboardText; }
    void setText(const QString& text) override { P->clipboardText = text; }
    TestPlatform* P;
};

class TestShell : public platform::Shell
{
public:
    explicit TestShell(TestPlatform* p) : P(p) {}
    bool open(const QString& address) override
    {
        P->opened << address;
        // Always reports success. Only the requested address is recorded.
        return true;
    }
    TestPlatform* P;
};

class TestSound : public platform::Sound
{
public:
    explicit TestSound(TestPlatform* p) : P(p) {}
    void beep() override { ++P->beeps; }
    TestPlatform* P;
};

class TestPicker : public platform::Picker
{
public:
    explicit TestPicker(TestPlatform* p) : P(p) {}
    int pick(const QString& caption, const QStringList& lines, int preselected) override
    {
        // The call is recorded before the queue is checked, so even an unexpected pick shows up in
        // picks.
        P->picks << TestPlatform::Pick{caption, lines, preselected};
        P->log << QStringLiteral("pick: ") + caption;
        if (P->FPickAnswers.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("unexpected pick: ") + caption), __FILE__,
                         __LINE__);
            // An unqueued pick fails the test and returns -1.
            return -1;
        }
        return P->FPickAnswers.dequeue();
    }
    TestPlatform* P;
};

class TestFileDialogs : public platform::FileDialogs
{
public:
    explicit TestFileDialogs(TestPlatform* p) : P(p) {}
    QString saveFileName(const QString& proposedName, const QStringList& filters,
                         const QString& selectedFilter) override
    {
        // Three parallel lists each get one entry per dialog, so index i describes the i-th save
        // dialog.
        P->saveDialogs << proposedName;
        P->saveFilters << filters;
        P->saveSelectedFilters << selectedFilter;
        P->log << QStringLiteral("save: ") + proposedName;
        if (P->FSaveAnswers.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("unexpected save dialog: ") + proposedName),
                         __FILE__, __LINE__);
            return QString();
        }
        return P->FSaveAnswers.dequeue();
    }
    TestPlatform* P;
};

struct TestPlatform::Impl
{
    // Every fake gets the same back pointer, so they all share TestPlatform's lists and queues.
    explicit Impl(TestPlatform* p)
        : messages(p), clock(p), screens(p), clipboard(p), shell(p), sound(p), picker(p),
          fileDialogs(p)
    {}
    TestMessages messages;
    TestClock clock;
    TestScreens screens;
    TestClipboard clipboard;
    TestShell shell;
    TestSound sound;
    TestPicker picker;
    TestFileDialogs fileDialogs;
};

TestPlatform::TestPlatform() : d(new Impl(this))
{
    // A fixed clock time gives every test the same "now".
    FNow = TDateTime::fromDate(2026, 12, 11, 9, 0, 0);
    platform::Services s;
    s.messages = &d->messages;
    s.clock = &d->clock;
    s.screens = &d->screens;
    s.clipboard = &d->clipboard;
    s.shell = &d->shell;
    s.sound = &d->sound;
    s.picker = &d->picker;
    s.fileDialogs = &d->fileDialogs;
    // install returns the services that were active before. The destructor restores them.
    FPrevious = platform::install(s);
}

TestPlatform::~TestPlatform()
{
    // Restores the previous services before deleting the fakes, so no installed pointer is left to
    // a destroyed object.
    platform::install(FPrevious);
    delete d;
}

// Empties the recorded calls and the beep count. The queued answers, the clock, the work areas and
// the clipboard text keep their values.
void TestPlatform::clear()
{
    messages.clear();
    errors.clear();
    confirmations.clear();
    log.clear();
    opened.clear();
    picks.clear();
    saveDialogs.clear();
    saveFilters.clear();
    saveSelectedFilters.clear();
    beeps = 0;
}
