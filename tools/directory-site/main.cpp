// lodorin-directory-site: the imitation directory for the demo and for
// tests run from outside. Prints its origin, logs requests, ends on SIGTERM/SIGINT.
#include "directorysite.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes into end 0 and the notifier watches end 1; a socketpair carries bytes both
// ways.
int signalPipe[2];

void onSignal(int)
{
    // write is allowed in a signal handler, while calling quit there is not; the byte hands the
    // signal to the event loop.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

// A signal only writes a byte; the event loop quits when it reads it.
void quitOnTermination(QCoreApplication &app)
{
    // If the pair cannot be made, no handler is installed, and SIGTERM and SIGINT keep their
    // default action of ending the process.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    // Parented to app, so it lives as long as the event loop. Its activated signal calls quit,
    // which is safe to call more than once.
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // SA_RESTART makes system calls interrupted by the signal restart instead of failing with
    // EINTR.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

SiteOptions parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("弁護士情報検索の模擬サイトを 127.0.0.1 で公開します。"));
    parser.addHelpOption();
    // Each default matches the SiteOptions default, so an option left off changes nothing.
    const QCommandLineOption port("port", QStringLiteral("待ち受けるポート（0 は空いているポート）"), "N", "0");
    const QCommandLineOption seed("seed", QStringLiteral("データを作る乱数の種"), "N", "1");
    const QCommandLineOption lawyers("lawyers", QStringLiteral("弁護士の数"), "N", "4000");
    const QCommandLineOption corporations("corporations", QStringLiteral("弁護士法人の数"), "N", "600");
    const QCommandLineOption perPage("per-page", QStringLiteral("検索結果1ページの件数"), "N", "20");
    const QCommandLineOption delay("delay-ms", QStringLiteral("各応答を遅らせるミリ秒"), "N", "0");
    const QCommandLineOption challengeFirst("challenge-first", QStringLiteral("最初のN回の検索画面を確認画面にする"), "N", "0");
    const QCommandLineOption untilCookie("challenge-until-cookie", QStringLiteral("確認を通過するまで検索画面を確認画面にする"));
    const QCommandLineOption challengeAfter("challenge-after", QStringLiteral("N回目より後の検索画面を、確認を通過するまで確認画面にする"), "N", "0");
    const QCommandLineOption failing("failing-detail", QStringLiteral("HTTP 500 を返す詳細ページのID"), "ID");
    const QCommandLineOption hanging("hanging-detail", QStringLiteral("応答しない詳細ページのID"), "ID");
    const QCommandLineOption dropped("dropped-detail", QStringLiteral("要求を受けたまま応答せずに接続を閉じる詳細ページのID"), "ID");
    const QCommandLineOption refuseDetailsFrom("refuse-details-from", QStringLiteral("N回目からの詳細ページの要求に HTTP 503 を返す"), "N", "0");
    const QCommandLineOption refusedDetails("refused-details", QStringLiteral("そのように断る詳細ページの要求の数（その後は元に戻る）"), "N", "0");
    // The default of -1 keeps refusing off; 0 refuses from the very first connection.
    const QCommandLineOption refuse("refuse-after", QStringLiteral("N件の要求の後は接続をすぐ閉じる"), "N", "-1");
    const QCommandLineOption withoutField("form-without-field", QStringLiteral("検索画面に検索欄を置かない"));
    const QCommandLineOption failingPage("failing-result-page", QStringLiteral("失敗する検索結果のページ番号"), "N", "0");
    // -1 means the page fails every time.
    const QCommandLineOption pageFailures("result-page-failures", QStringLiteral("そのページが失敗する回数（-1 はずっと）"), "N", "-1");
    const QCommandLineOption pageFault("result-page-fault",
                                       QStringLiteral("そのページの失敗の仕方: error（HTTP 500）、loop（自分へのリダイレクト）、hang（応答しない）"),
                                       "KIND", "error");
    const QCommandLineOption nextRepeats("next-repeats-page", QStringLiteral("検索結果2ページ目の「次へ」を、クエリを変えて2ページ目に戻す"));
    const QCommandLineOption login("login-detail", QStringLiteral("ログインを求める（HTTP 401）詳細ページのID"), "ID");
    const QCommandLineOption strayNext("stray-next-link", QStringLiteral("検索結果2ページ目の「次へ」の行き先"), "URL");
    const QCommandLineOption nextBack("next-leads-back", QStringLiteral("検索結果2ページ目の「次へ」を1ページ目に戻す"));
    const QCommandLineOption notDetail("not-detail-page", QStringLiteral("詳細表のないページを返す詳細ページのID"), "ID");
    const QCommandLineOption filled("filled-pages", QStringLiteral("詳細ページに実サイト並みのスクリプトとメニューを入れる"));
    const QCommandLineOption foreign("foreign-origin",
                                     QStringLiteral("詳細ページがこのオリジンからフレーム・画像・スクリプト・データを読み込み、リンクする"),
                                     "URL");
    const QCommandLineOption hostile("hostile-origin",
                                     QStringLiteral("詳細ページがサービスワーカー・ワーカー・リダイレクト・ビーコン・WebSocket・"
                                                    "WebTransport・WebRTC（STUN と TURN の UDP・TCP）でこのオリジンに届こうとする"),
                                     "URL");
    const QCommandLineOption noise("console-noise",
                                   QStringLiteral("詳細ページがコンソールに端末の消去・題名の変更・偽の完了行の制御文字列を書く"));
    // Repeatable. values() returns every occurrence in command-line order.
    const QCommandLineOption removed("removed-entry", QStringLiteral("載せない（抹消された）エントリのID。繰り返して複数指定できる"), "ID");
    const QCommandLineOption moved("moved-entry",
                                   QStringLiteral("事務所（法人は主たる事務所）が同じ市区町村で移転したエントリのID。繰り返して複数指定できる"),
                                   "ID");
    const QCommandLineOption variant("variant-name",
                                     QStringLiteral("姓を CP932 にない文字で「𠮷田」と書く弁護士のID。繰り返して複数指定できる"),
                                     "ID");
    const QCommandLineOption redirect("detail-redirect",
                                      QStringLiteral("FROM の詳細ページを TO の詳細ページへリダイレクト（HTTP 302）する。"
                                                     "FROM:TO の形でIDを書き、繰り返して複数指定できる"),
                                      "FROM:TO");
    const QCommandLineOption scriptMove("detail-script-move",
                                        QStringLiteral("FROM の詳細ページを返したうえ、そのスクリプトで TO の詳細ページへ移る。"
                                                       "FROM:TO の形でIDを書き、繰り返して複数指定できる"),
                                        "FROM:TO");
    const QCommandLineOption repeatEntries("repeat-entries-on-page",
                                           QStringLiteral("検索結果のNページ目（2以上）に、前のページのエントリをアドレスを変えて載せる"),
                                           "N", "0");
    const QCommandLineOption listMoves("list-moves-after",
                                       QStringLiteral("詳細ページの要求がN回に達したら、検索結果に加わるエントリを載せ、去るエントリを外す（0 は動かさない）"),
                                       "N", "0");
    const QCommandLineOption arriving("arriving-entry",
                                      QStringLiteral("それまで検索結果になく、その後に加わるエントリのID。繰り返して複数指定できる"), "ID");
    const QCommandLineOption leaving("leaving-entry",
                                     QStringLiteral("それまで検索結果にあり、その後に外れるエントリのID。繰り返して複数指定できる"), "ID");
    const QCommandLineOption assets("asset-pages",
                                    QStringLiteral("各ページにスタイルシート（ウェブフォントと背景画像つき）・スクリプト・アイコン・先読み・画像を付け、"
                                                   "/assets/ から毎回読み込ませる"));
    const QCommandLineOption busyDetail("busy-detail",
                                        QStringLiteral("混雑の応答（HTTP 503 か 429）を返す詳細ページのID。繰り返して複数指定できる"), "ID");
    const QCommandLineOption busyAll("busy-all-details", QStringLiteral("すべての詳細ページを混雑の応答にする"));
    const QCommandLineOption busyStatus("busy-status", QStringLiteral("混雑の応答のステータス（503 か 429）"), "N", "503");
    const QCommandLineOption busyRetryAfter("busy-retry-after",
                                            QStringLiteral("混雑の応答の Retry-After ヘッダーにそのまま書く値（秒数か HTTP の日付。"
                                                           "指定しなければヘッダーを付けない）"),
                                            "VALUE");
    const QCommandLineOption busyTimes("busy-times",
                                       QStringLiteral("そのページごとに、最初のN回の要求を混雑の応答にする（-1 はずっと）"), "N", "1");
    const QCommandLineOption chatty("chatty-detail",
                                    QStringLiteral("読み込みの後、/assets/data.json を30回続けて fetch し、"
                                                   "フレームを20回読み直す詳細ページのID"),
                                    "ID");
    // An option left out of this list is rejected as unknown on the command line.
    parser.addOptions({port, seed, lawyers, corporations, perPage, delay, challengeFirst, untilCookie, failing, hanging, dropped,
                       refuse, withoutField, filled, failingPage, pageFailures, challengeAfter, foreign, strayNext, nextBack, notDetail,
                       pageFault, nextRepeats, login, hostile, noise, removed, moved, refuseDetailsFrom, refusedDetails, variant,
                       redirect, scriptMove, repeatEntries, listMoves, arriving, leaving, assets, busyDetail, busyAll,
                       busyStatus, busyRetryAfter, busyTimes, chatty});
    // Prints help and exits for --help, and exits with an error for an unknown option or a missing
    // value.
    parser.process(app);

    SiteOptions options;
    // toUInt gives 0 for text that does not parse, which means any free port. The quint16 cast
    // wraps larger numbers: 70000 becomes 4464.
    options.port = quint16(parser.value(port).toUInt());
    options.seed = parser.value(seed).toUInt();
    // toInt also gives 0 for text that does not parse, so a mistyped count or switch value falls
    // back to 0 instead of stopping the program.
    options.lawyers = parser.value(lawyers).toInt();
    options.corporations = parser.value(corporations).toInt();
    options.perPage = parser.value(perPage).toInt();
    options.delayMs = parser.value(delay).toInt();
    options.challengeFirst = parser.value(challengeFirst).toInt();
    options.challengeUntilCookie = parser.isSet(untilCookie);
    options.challengeAfter = parser.value(challengeAfter).toInt();
    options.failingDetail = parser.value(failing);
    options.hangingDetail = parser.value(hanging);
    options.droppedDetail = parser.value(dropped);
    options.refuseAfter = parser.value(refuse).toInt();
    options.refuseDetailsFrom = parser.value(refuseDetailsFrom).toInt();
    options.refusedDetails = parser.value(refusedDetails).toInt();
    options.formWithoutField = parser.isSet(withoutField);
    options.filledPages = parser.isSet(filled);
    options.failingResultPage = parser.value(failingPage).toInt();
    options.resultPageFailures = parser.value(pageFailures).toInt();
    options.foreignOrigin = parser.value(foreign);
    options.hostileOrigin = parser.value(hostile);
    options.consoleNoise = parser.isSet(noise);
    options.strayNextLink = parser.value(strayNext);
    options.notDetailPage = parser.value(notDetail);
    options.nextLeadsBack = parser.isSet(nextBack);
    options.resultPageFault = parser.value(pageFault);
    options.nextRepeatsPage = parser.isSet(nextRepeats);
    options.loginDetail = parser.value(login);
    options.detailRedirects = parser.values(redirect);
    options.detailScriptMoves = parser.values(scriptMove);
    options.repeatedEntriesPage = parser.value(repeatEntries).toInt();
    options.listMovesAfter = parser.value(listMoves).toInt();
    options.arrivingEntries = parser.values(arriving);
    options.leavingEntries = parser.values(leaving);
    options.assetPages = parser.isSet(assets);
    options.busyDetails = parser.values(busyDetail);
    options.busyAllDetails = parser.isSet(busyAll);
    options.busyStatus = parser.value(busyStatus).toInt();
    options.busyRetryAfter = parser.value(busyRetryAfter);
    options.busyTimes = parser.value(busyTimes).toInt();
    options.chattyDetail = parser.value(chatty);
    // Brace initialization follows member order, so these three lists must stay in the order in
    // which SiteEdits declares its fields.
    options.edits = {parser.values(removed), parser.values(moved), parser.values(variant)};
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("lodorin-directory-site"));
    const SiteOptions options = parseOptions(app);
    // Checked here because SiteOptions accepts any integer and the rest of the code is not shown
    // to check it.
    if (options.busyStatus != 503 && options.busyStatus != 429) {
        std::fprintf(stderr, "--busy-status には 503 か 429 を指定してください。\n");
        return 1;
    }

    // The directory data is generated in the constructor, before the port is opened.
    DirectorySite site(options);
    if (!site.listen()) {
        std::fprintf(stderr, "ポート %u で待ち受けられません。\n", unsigned(options.port));
        return 1;
    }
    // Requests go to stderr, so stdout carries only the origin line below.
    QObject::connect(&site, &DirectorySite::requestReceived, [](const QString &pathAndQuery) {
        std::fprintf(stderr, "%s\n", qPrintable(pathAndQuery));
    });
    // Installed after listen succeeds, so the earlier error returns do not leave a handler behind.
    quitOnTermination(app);

    std::printf("%s\n", qPrintable(site.origin().toString()));
    std::fflush(stdout);
    // exec returns after a signal's byte triggers quit; site is then destroyed, which closes the
    // server and detaches its sockets.
    return app.exec();
}
