/*
 * Turns "short|long" hints into the long text, shown as an action's tooltip and status tip.
 */
#include "Hints.h"

#include <QAction>
#include <QMenu>

namespace platform {

QString LongHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    // Only the first bar splits, so "a|b|c" gives "b|c".
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void setHint(QAction* action, const QString& hint)
{
    const QString text = LongHint(hint);
    action->setToolTip(text);
    action->setStatusTip(text);
}

void showMenuHints(QMenu* menu)
{
    menu->setToolTipsVisible(true);
}

} // namespace platform
