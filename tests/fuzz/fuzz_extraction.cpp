// Feeds arbitrary bytes to the page readers, both as a script result and as a
// decoded page, and checks what must hold for any page; the same text also goes
// through the code page 932 encoder.
#include "extraction/csvoutput.h"
#include "extraction/detailreaders.h"
#include "extraction/pagetext.h"
#include "extraction/resultlist.h"
#include "extraction/texthelpers.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadPage(const QString &pageText)
{
    const QStringList lines = SplitLines(pageText);
    Require(ParseLawyerDetail(pageText, QStringLiteral("https://example.invalid/detail?id=1")).size() == 14);
    for (const QStringList &row : ParseCorporationDetail(pageText, QStringLiteral("https://example.invalid/detail")))
        Require(row.size() == 11);
    const ResultPage page = ReadResultPage(lines, 0, QUrl(QStringLiteral("https://example.invalid/result?page=1")));
    for (const QString &address : page.detailAddresses)
        Require(address.startsWith(QStringLiteral("http")));
    Require(page.nextPage.isEmpty() || page.nextPage.scheme().startsWith(QStringLiteral("http")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // As the page-text script's result, however malformed.
    if (const std::optional<QString> decoded = DecodeScriptResult(text))
        ReadPage(*decoded);

    // As a page: what the script hands back for it decodes to the page in quotes.
    const std::optional<QString> roundTrip = PageTextAsRead(text);
    Require(roundTrip && *roundTrip == u'"' + text + u'"');
    ReadPage(*roundTrip);

    // The tag scanner agrees with the tag pattern it stands for.
    static const QRegularExpression tag(QStringLiteral("<([^>]+)>"));
    Require(StripTags(text) == QString(text).replace(tag, QString()));

    // Code page 932 gives one or two bytes per character, one "?" for each it lacks.
    const QByteArray encoded = EncodeCodePage932(text);
    Require(encoded.size() <= 2 * text.size() && encoded.size() >= text.toUcs4().size());
    return 0;
}
