// lodorin-pagecheck lawyer|corporation|list FILE [ADDRESS]
//
// Reads a saved page (UTF-8 markup), turns it into the text that the page-text
// script hands back in a run, and prints in UTF-8 what the run takes from it,
// each line ended by a line feed: the CSV lines as written to the file (without
// the header), or for a result list the hit count, the detail addresses and
// "next: <address>" when the page links to a following page.
#include "extraction/csvoutput.h"
#include "extraction/detailreaders.h"
#include "extraction/pagetext.h"
#include "extraction/resultlist.h"
#include "extraction/texthelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

void Print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

int UsageError()
{
    Print(stderr, QStringLiteral("使い方: lodorin-pagecheck lawyer|corporation|list ファイル [アドレス]\n"
                                 "  lawyer       弁護士の詳細ページ\n"
                                 "  corporation  弁護士法人の詳細ページ\n"
                                 "  list         検索結果の一覧ページ\n"
                                 "  アドレスの既定値は https://example.invalid/detail です。\n"));
    return 2;
}

QStringList ReadPage(const QString &kind, const QString &pageText, const QString &address)
{
    QStringList output;
    if (kind == u"lawyer") {
        output.append(CsvLine(ParseLawyerDetail(pageText, address)));
    } else if (kind == u"corporation") {
        for (const QStringList &row : ParseCorporationDetail(pageText, address))
            output.append(CsvLine(row));
    } else {
        const ResultPage page = ReadResultPage(SplitLines(pageText), 0, QUrl(address));
        output.append(QString::number(page.hitCount));
        output.append(page.detailAddresses);
        if (!page.nextPage.isEmpty())
            output.append(QStringLiteral("next: ") + page.nextPage.toString(QUrl::FullyEncoded));
    }
    return output;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QStringList kinds{"lawyer", "corporation", "list"};
    if (arguments.size() < 2 || arguments.size() > 3 || !kinds.contains(arguments.at(0)))
        return UsageError();

    QFile file(arguments.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        Print(stderr, QStringLiteral("ファイルを読み込めませんでした: %1\n").arg(arguments.at(1)));
        return 1;
    }
    const std::optional<QString> pageText = PageTextAsRead(QString::fromUtf8(file.readAll()));
    if (!pageText) {
        Print(stderr, QStringLiteral("ページの文字列を復号できませんでした。\n"));
        return 1;
    }
    const QString address = arguments.value(2, QStringLiteral("https://example.invalid/detail"));
    for (const QString &line : ReadPage(arguments.at(0), *pageText, address))
        Print(stdout, line + u'\n');
    return 0;
}
