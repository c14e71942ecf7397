/*
 * Builds and shows the version box. The constructor lays out an icon label and a rich-text info
 * label. FormCreate fills them from the build's version record and grows the box to fit the text,
 * and ExecuteAbout centres the box on the primary work area and runs it modal. A mouse release on
 * the box itself (mouseReleaseEvent) or on either label (eventFilter) goes to FormClick, which
 * rejects the dialog on a later pass of the event loop. An activated link goes through LinkClick
 * to the platform shell instead of Qt's own link opening.
 */
#include "app/About.h"

#include "KwilVersion.h"
#include "platform/Platform.h"
#include "platform/Tray.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

TAboutDlg::TAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("バージョン情報"));
    // Only the starting size: FormCreate may enlarge it once the text is known.
    setFixedSize(349, 126);

    imageIcon = new QLabel(this);
    imageIcon->setObjectName(QStringLiteral("imageIcon"));
    imageIcon->setGeometry(12, 12, 53, 49);
    imageIcon->setAlignment(Qt::AlignCenter);

    lavelInfo = new QLabel(this);
    lavelInfo->setObjectName(QStringLiteral("lavelInfo"));
    lavelInfo->setGeometry(76, 12, 260, 101);
    lavelInfo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lavelInfo->setTextFormat(Qt::RichText);
    lavelInfo->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lavelInfo->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Qt's own link opening is off, so every activated link passes through LinkClick's check
    // first.
    lavelInfo->setOpenExternalLinks(false);
    connect(lavelInfo, &QLabel::linkActivated, this, &TAboutDlg::LinkClick);

    // A release seen by either label is also sent to FormClick through eventFilter.
    imageIcon->installEventFilter(this);
    lavelInfo->installEventFilter(this);
    FormCreate();
}

QStringList TAboutDlg::InfoLines()
{
    // Every text from the version record is HTML-escaped before it enters the markup, except
    // FileVersion. The URL is escaped once and serves as both the href and the visible text
    // through %1.
    const QString url = QString::fromUtf8(kwil_version::SupportUrl).toHtmlEscaped();
    return {
        QStringLiteral("<P align=\"center\">"),
        QStringLiteral("<B>") + QString::fromUtf8(kwil_version::ProductName).toHtmlEscaped() +
            QStringLiteral("</B><BR><BR>"),
        QString::fromUtf8(kwil_version::FileDescription).toHtmlEscaped() + QStringLiteral("<BR>"),
        QStringLiteral("Version: ") + QString::fromUtf8(kwil_version::FileVersion) +
            QStringLiteral("<BR>"),
        QString::fromUtf8(kwil_version::Comments).toHtmlEscaped() + QStringLiteral("<BR>"),
        QStringLiteral("サポートページ: <A href=\"%1\">%1</A><BR>").arg(url),
        QString::fromUtf8(kwil_version::LegalCopyright).toHtmlEscaped() + QStringLiteral("<BR>"),
        QStringLiteral("</P>")};
}

void TAboutDlg::FormCreate()
{
    imageIcon->setPixmap(TTray::programIcon().pixmap(48, 48));
    lavelInfo->setText(InfoLines().join(QLatin1Char('\n')));
    // The box's measures suit a small system font; with a larger one it
    // grows rather than cut off the link or the copyright.
    const QSize need = lavelInfo->sizeHint() + QSize(8, 8);
    // Example: a sizeHint of 300x90 gives need 308x98, so the label becomes 308x101 and the box
    // max(349, 76+308+13) = 397 wide and max(126, 12+101+13) = 126 tall.
    const QSize label(std::max(260, need.width()), std::max(101, need.height()));
    lavelInfo->setGeometry(76, 12, label.width(), label.height());
    setFixedSize(std::max(349, 76 + label.width() + 13), std::max(126, 12 + label.height() + 13));
}

void TAboutDlg::FormClick()
{
    // After the label has seen the release: a link opens before the box goes.
    QTimer::singleShot(0, this, &QDialog::reject);
}

void TAboutDlg::LinkClick(const QString& target)
{
    // Only targets that contain a scheme separator or "mailto:" are handed to the shell; any other
    // link is ignored.
    if (target.contains(QStringLiteral("://")) || target.contains(QStringLiteral("mailto:")))
        platform::shell().open(target);
}

bool TAboutDlg::eventFilter(QObject* watched, QEvent* e)
{
    if ((watched == imageIcon || watched == lavelInfo) && e->type() == QEvent::MouseButtonRelease)
        FormClick();
    // The event is still passed on, so the label also handles the release, for example to activate
    // a link.
    return QDialog::eventFilter(watched, e);
}

void TAboutDlg::mouseReleaseEvent(QMouseEvent* e)
{
    FormClick();
    e->accept();
}

void ExecuteAbout(QWidget* parent)
{
    TAboutDlg dlg(parent);
    // Centring uses the dialog's own rect, which already holds the size set in FormCreate.
    dlg.move(platform::screens().primaryWorkArea().center() - dlg.rect().center());
    dlg.exec();
}
