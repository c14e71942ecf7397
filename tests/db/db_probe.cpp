// A second process for the database tests, for what one process cannot do to
// itself: be started with a standard input that stays open, or die with a
// transaction under way.
//
//   db_probe restore BACKUP DATABASE   exit 0 when restored, 1 with the error
//   db_probe hold DATABASE             changes a row, prints "held" and the
//                                      transaction's number, waits to be killed
#include "db/DBModFusen.h"
#include "db/FbServices.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    try {
        if (args.size() == 3 && args[0] == QLatin1String("restore")) {
            TServiceParams sp;
            sp.userName = QStringLiteral("SYSDBA");
            FbServices::Restore(sp, args[1], args[2]);
            out << "restored\n";
            return 0;
        }
        if (args.size() == 2 && args[0] == QLatin1String("hold")) {
            TdbmNotes m;
            m.SetServer(QString());
            m.SetDBFile(args[1]);
            m.SetUserName(QStringLiteral("SYSDBA"));
            m.SetCharSet(QStringLiteral("UNICODE_FSS"));
            m.Connect();
            m.BeginWork();
            TDbQuery q(m.UpdateTransaction(), {"update FUSENGROUP set VISIBLE = VISIBLE"});
            q.execute();
            TDbQuery t(m.UpdateTransaction(), {"select current_transaction from rdb$database"});
            t.open();
            t.next();
            out << "held " << t.field(0).asString() << "\n";
            out.flush();
            for (;;)
                ::pause();
        }
    } catch (const std::exception& e) {
        out << "failed: " << e.what() << "\n";
        return 1;
    }
    out << "usage: db_probe restore BACKUP DATABASE | hold DATABASE\n";
    return 2;
}
