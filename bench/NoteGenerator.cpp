/*
 * Fills a notes database with reproducible synthetic data for benchmarks: four groups, then the
 * requested number of notes spread over users, types, dates and states, each also written to the
 * search index. The same seed gives the same notes apart from dates taken from the clock. generate
 * returns counts of what it wrote and leaves the key generator past every key it used.
 */
#include "NoteGenerator.h"

#include "db/SearchIndex.h"
#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace {
const QStringList JaSubjects = {
    QStringLiteral("会議"),   QStringLiteral("見積書"),     QStringLiteral("請求書"),
    QStringLiteral("企画書"), QStringLiteral("打ち合わせ"), QStringLiteral("歯医者"),
    QStringLiteral("買い物"), QStringLiteral("確定申告"),   QStringLiteral("引っ越し"),
    QStringLiteral("誕生日"), QStringLiteral("出張"),       QStringLiteral("健康診断"),
    QStringLiteral("報告書"), QStringLiteral("発表資料"),   QStringLiteral("年賀状"),
};
const QStringList JaActions = {
    QStringLiteral("の準備"),     QStringLiteral("を送る"),     QStringLiteral("を確認する"),
    QStringLiteral("の予約"),     QStringLiteral("の締め切り"), QStringLiteral("について相談"),
    QStringLiteral("をまとめる"), QStringLiteral("の連絡"),     QStringLiteral("を提出"),
};
const QStringList EnSubjects = {
    QStringLiteral("Weekly REPORT"),  QStringLiteral("Release notes"), QStringLiteral("Invoice"),
    QStringLiteral("Code review"),    QStringLiteral("Budget"),        QStringLiteral("Team lunch"),
    QStringLiteral("Server upgrade"), QStringLiteral("Backup check"),  QStringLiteral("Meetup"),
};
const QStringList EnActions = {
    QStringLiteral(" draft"), QStringLiteral(" due"),      QStringLiteral(" follow-up"),
    QStringLiteral(" v2"),    QStringLiteral(" (urgent)"), QStringLiteral(" for Q3"),
};
const QStringList JaSentences = {
    QStringLiteral("資料は共有フォルダに置いてあります。"),
    QStringLiteral("先方の都合を確認してから日程を決める。"),
    QStringLiteral("前回の会議の議事録を読み直しておくこと。"),
    QStringLiteral("不明点は担当者に電話で問い合わせる。"),
    QStringLiteral("予算の上限は十万円まで。"),
    QStringLiteral("駅前の店で午後三時に待ち合わせ。"),
};
const QStringList EnSentences = {
    QStringLiteral("Remember to attach the latest figures."),
    QStringLiteral("Ask the team for their input before Friday."),
    QStringLiteral("The REPORT template is on the shared drive."),
    QStringLiteral("Check the build logs and the test results."),
    QStringLiteral("Send a reminder to everyone who has not answered."),
};
} // namespace

QStringList TNoteGenerator::users(int count)
{
    QStringList u{mainUser()};
    const QStringList others = {QStringLiteral("tanaka"), QStringLiteral("鈴木"),
                                QStringLiteral("guest"), QStringLiteral("sato"),
                                QStringLiteral("高橋")};
    // The main user comes first, then up to count - 1 others: count 3 gives the main user, tanaka
    // and 鈴木; past the five names they run user5, user6 and so on, and a count below 2 gives the
    // main user alone.
    for (int i = 0; i + 1 < count; ++i)
        u << (i < others.size() ? others[i] : QStringLiteral("user%1").arg(i));
    return u;
}

TGenStats TNoteGenerator::generate(TdbmNotes& m, const TGenOptions& o)
{
    QRandomGenerator rng(o.seed);
    // A zero now in the options means the system clock, so the dates, unlike the rest of the data,
    // then differ from run to run.
    const TDateTime now = o.now.isZero() ? platform::SystemClock().now() : o.now;
    const QStringList userList = users(std::max(1, o.users));
    TGenStats stats;

    // A few groups beside group 0, the last one hidden from the desktop.
    m.BeginWork();
    {
        // Update or insert on IDKEY lets the generator run again over the same database without a
        // key clash on the groups.
        TDbQuery g(m.UpdateTransaction(),
                   {"update or insert into FUSENGROUP (IDKEY, LABEL, BGCOLOR, ICONNUM, VISIBLE)",
                    "values (:IDKEY, :LABEL, :BG, :ICON, :VISIBLE) matching (IDKEY)"});
        const QStringList labels = {QStringLiteral("仕事"), QStringLiteral("家庭"),
                                    QStringLiteral("趣味"), QStringLiteral("保留")};
        for (int i = 0; i < labels.size(); ++i) {
            g.setParam("IDKEY", i + 1);
            g.setParam("LABEL", labels[i]);
            if (i == 1)
                g.setParam("BG", 0xE0E0FF);
            else
                g.setNull("BG");
            g.setParam("ICON", i);
            g.setParam("VISIBLE", i != 3);
            g.execute();
        }
    }
    m.CommitWork();

    QElapsedTimer timer;
    timer.start();
    TDbQuery ins(
        m.UpdateTransaction(),
        {"insert into FUSEN (IDKEY, USERID, FTYPE, FGROUP, TITLE, MEMO, STIME, ETIME,",
         "  ALPHABLEND, P_TOP, P_LEFT, P_WIDTH, P_HEIGHT, ANCHOR, COMPLETED, GUID)",
         "values (:IDKEY, :USERID, :FTYPE, :FGROUP, :TITLE, :MEMO, :STIME, :ETIME,",
         "  :ALPHABLEND, :P_TOP, :P_LEFT, :P_WIDTH, :P_HEIGHT, :ANCHOR, :COMPLETED, :GUID)"});
    // The notes get their search bit sets as the program's writers give them.
    TSearchIndexWriter index(m.UpdateTransaction());
    // Keys are counted here from the next generator value rather than drawn per row, so each
    // note's id is known when its search index entry is written.
    int key = m.NextFusenID();
    // Every 5000 notes the work is committed and a new unit begun, so no single transaction grows
    // with the whole run.
    const int batch = 5000;
    m.BeginWork();
    for (int i = 0; i < o.notes; ++i) {
        // 70 % the main user's, the rest spread over the others
        const bool main = userList.size() == 1 || rng.bounded(100) < 70;
        // Others are drawn from index 1 up, so the main user's share stays at 70 percent; with a
        // single user every note is the main user's.
        const QString user =
            main ? userList[0] : userList[1 + rng.bounded(static_cast<int>(userList.size()) - 1)];
        const bool feed = rng.bounded(100) < 15;
        // Feed items, 15 percent of notes, are always type 5 in group 0; the rest take types 1-4
        // and, 45 percent of the time, groups 1-4.
        const int type = feed ? 5 : (1 + rng.bounded(4)); // types 1-4 by hand
        const int group = feed ? 0 : (rng.bounded(100) < 55 ? 0 : 1 + rng.bounded(4));
        const bool japanese = rng.bounded(100) < 65;

        // Start: up to five years back, evenly (about 55 notes a day with the
        // feeds); one in a hundred planned up to two months ahead.
        const bool future = rng.bounded(100) == 0;
        const double startOffset =
            future ? rng.generateDouble() * 60 : -rng.generateDouble() * 5 * 365;
        // whole minutes, as a user sets them; feed items to the second
        const double minutes = std::round(startOffset * 1440);
        // A hand-made start at offset -1.2345 days is -1777.68 minutes, rounded to -1778, so its
        // time lands on a whole minute; a feed keeps the unrounded offset.
        const TDateTime stime = now.addDays(feed ? startOffset : minutes / 1440);

        QString title;
        if (japanese)
            title = JaSubjects[rng.bounded(static_cast<int>(JaSubjects.size()))] +
                    JaActions[rng.bounded(static_cast<int>(JaActions.size()))];
        else
            title = EnSubjects[rng.bounded(static_cast<int>(EnSubjects.size()))] +
                    EnActions[rng.bounded(static_cast<int>(EnActions.size()))];
        if (rng.bounded(100) < 20)
            title += QStringLiteral(" #%1").arg(i);
        if (feed)
            title = QStringLiteral("【ニュース】") + title + QStringLiteral(" - 速報 %1").arg(i);

        QString memo;
        // bounded(1, 40) excludes 40: a body has no sentences 15 percent of the time, otherwise 1
        // to 39, each ended by CR LF.
        const int sentences = rng.bounded(100) < 15 ? 0 : rng.bounded(1, 40);
        const QStringList& pool = japanese ? JaSentences : EnSentences;
        for (int s = 0; s < sentences; ++s)
            memo += pool[rng.bounded(static_cast<int>(pool.size()))] + QStringLiteral("\r\n");

        const int id = key++;
        ins.setParam("IDKEY", id);
        ins.setParam("USERID", user);
        ins.setParam("FTYPE", type);
        ins.setParam("FGROUP", group);
        ins.setParam("TITLE", title);
        if (feed) {
            const QString link = QStringLiteral("https://news.example.jp/articles/%1").arg(i);
            // The link is added after the sentences, so a feed body is never empty and never set
            // to null below.
            memo += QStringLiteral("\r\nLink: ") + link;
            ins.setParam("GUID", link);
            ++stats.feed;
        } else {
            ins.setNull("GUID");
        }
        if (memo.isEmpty())
            ins.setNull("MEMO");
        else
            ins.setParam("MEMO", memo);
        ins.setParam("STIME", stime);
        // One draw picks the end: null below 45 and for every feed, a zero TDateTime from 45 to
        // 69, a real end from 70 up.
        const int endKind = rng.bounded(100);
        if (feed || endKind < 45) {
            ins.setNull("ETIME");
        } else if (endKind < 70) {
            ins.setParam("ETIME", TDateTime()); // saved from a window: no end
        } else {
            // The end lies 1 to 719 whole hours after the start; only these notes count in
            // withEnd.
            ins.setParam("ETIME", stime.addDays(rng.bounded(1, 30 * 24) / 24.0));
            ++stats.withEnd;
        }
        if (rng.bounded(100) < 30)
            ins.setParam("ALPHABLEND", 200 + rng.bounded(56));
        else
            ins.setNull("ALPHABLEND");
        ins.setParam("P_TOP", rng.bounded(900));
        ins.setParam("P_LEFT", rng.bounded(1700));
        ins.setParam("P_WIDTH", 200 + rng.bounded(300));
        ins.setParam("P_HEIGHT", 80 + rng.bounded(200));
        // A user works the desktop down: almost every older note is done, a
        // handful stay anchored for good.
        const bool anchored = rng.bounded(2000) == 0;
        // The chance of being done falls with age: 99 percent past 30 days back, 70 from 14 to 30
        // days back, 10 for the last two weeks and for future starts.
        const int donePercent = startOffset < -30 ? 99 : startOffset < -14 ? 70 : 10;
        const bool completed = static_cast<int>(rng.bounded(100)) < donePercent;
        ins.setParam("ANCHOR", anchored);
        ins.setParam("COMPLETED", completed);
        ins.execute();
        // The index gets the same title and body as the row, a feed's link line included, under
        // the same id.
        index.Write(id, title, memo);

        ++stats.notes;
        stats.completed += completed;
        stats.anchored += anchored;
        if (main) {
            ++stats.mainUserNotes;
            // mainUserOpen counts what the desktop selection can still show: notes not completed,
            // or completed but anchored.
            stats.mainUserOpen += (!completed || anchored);
        }
        if ((i + 1) % batch == 0) {
            m.CommitWork();
            m.BeginWork();
        }
    }
    m.CommitWork();
    // Keys taken here must not come back from the generator.
    TDbQuery gen(m.UpdateTransaction(),
                 {QStringLiteral("set generator GEN_FUSEN_ID to %1").arg(key)});
    // The generator is set to key, one past the last id used, in a unit of work of its own.
    m.BeginWork();
    gen.execute();
    m.CommitWork();
    // The time covers the notes, their index entries and the generator step, not the groups.
    stats.seconds = timer.elapsed() / 1000.0;
    return stats;
}
