#pragma once

#include <QTextEdit>

class QInputMethodEvent;
class QKeyEvent;
class QMimeData;

// The note's body control: a plain-text editor that holds its text limit as
// the desktop's edit controls do. Typing, input methods, pastes and drops
// never take the text past maxLength() UTF-16 code units (the measure the
// size check on leaving edit mode uses); what does not fit is left out with
// a beep, never half of a surrogate pair. Text the program sets (a stored
// note) is taken whole: nothing stored is ever cut.
class TBodyEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit TBodyEdit(QWidget* parent = nullptr);

    void setMaxLength(int n) { FMaxLength = n; }
    int maxLength() const { return FMaxLength; }
    // The text's length in UTF-16 code units, a line break counting one.
    int length() const;
    // Puts what fits of text at the cursor, over the selection; returns how
    // many code units were left out. When nothing fits, the selection stays.
    int insertLimited(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int selectedLength() const;

    int FMaxLength = 0x7fffffff;
};
