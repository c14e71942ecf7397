#pragma once

#include <QDialog>

class QLabel;

// The version record: product, description, version, comments, the support
// page and the copyright, with the program's icon. Any click closes it.
class TAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutDlg(QWidget* parent = nullptr);

    // The label's markup, one element per line, from the build's version record.
    static QStringList InfoLines();

    QLabel* imageIcon = nullptr;
    QLabel* lavelInfo = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void FormCreate();
    void FormClick();
    void LinkClick(const QString& target);
};

// The tray's "バージョン情報": the box, modal, until a click closes it.
void ExecuteAbout(QWidget* parent);
