#pragma once

#include <QString>

class QAction;
class QMenu;

namespace platform {

// A hint may hold a short and a long form as "short|long"; where hints are
// shown, the long one is meant. Without a separator the hint is both.
QString LongHint(const QString& hint);

// Gives a menu entry its hint where this desktop shows one: the tooltip of
// the entry (and the status tip for a window with a status line).
void setHint(QAction* action, const QString& hint);

// Lets a menu show its entries' tooltips; call once per menu holding hints.
void showMenuHints(QMenu* menu);

} // namespace platform
