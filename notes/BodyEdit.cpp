#include "BodyEdit.h"

#include "notes/NoteText.h"
#include "platform/Platform.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

TBodyEdit::TBodyEdit(QWidget* parent) : QTextEdit(parent)
{}

int TBodyEdit::length() const
{
    // The document counts the closing paragraph separator as well.
    return document()->characterCount() - 1;
}

int TBodyEdit::selectedLength() const
{
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

int TBodyEdit::insertLimited(const QString& text)
{
    const int keep = FitInsertion(text, length(), selectedLength(), FMaxLength);
    const int leftOut = static_cast<int>(text.size()) - keep;
    if (leftOut > 0)
        platform::sound().beep();
    if (keep > 0) {
        QTextCursor c = textCursor();
        c.insertText(text.left(keep));
        setTextCursor(c);
        ensureCursorVisible();
    }
    return leftOut;
}

void TBodyEdit::keyPressEvent(QKeyEvent* e)
{
    // The keys the editor turns into text: line breaks and printable text.
    QString typed;
    if (e->matches(QKeySequence::InsertParagraphSeparator) ||
        e->matches(QKeySequence::InsertLineSeparator))
        typed = QStringLiteral("\n");
    else if (!e->text().isEmpty() && (e->text().at(0).isPrint() || e->text().at(0) == u'\t'))
        typed = e->text();
    if (!isReadOnly() && !typed.isEmpty() &&
        FitInsertion(typed, length(), selectedLength(), FMaxLength) < typed.size()) {
        platform::sound().beep();
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void TBodyEdit::inputMethodEvent(QInputMethodEvent* e)
{
    const QString commit = e->commitString();
    if (!isReadOnly() && !commit.isEmpty()) {
        // The commit replaces the selection or the range the input method
        // names; counting only the larger of the two never lets too much in.
        const int replaced = std::max(selectedLength(), e->replacementLength());
        const int keep = FitInsertion(commit, length(), replaced, FMaxLength);
        if (keep < commit.size()) {
            platform::sound().beep();
            QInputMethodEvent cut(e->preeditString(), e->attributes());
            cut.setCommitString(commit.left(keep), e->replacementStart(), e->replacementLength());
            QTextEdit::inputMethodEvent(&cut);
            e->accept();
            return;
        }
    }
    QTextEdit::inputMethodEvent(e);
}

void TBodyEdit::insertFromMimeData(const QMimeData* source)
{
    // Drops and the selection paste of the middle button: plain text only.
    if (source && source->hasText())
        insertLimited(FromStoredText(source->text()));
}
