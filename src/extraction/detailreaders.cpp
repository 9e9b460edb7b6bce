/*
 * Turns the text of a detail page into CSV rows: one row for a lawyer, and one row for each office
 * of a corporation. The page is split into lines, with control characters turned into spaces. A
 * label line (`<th`) whose text matches a table entry exactly sends its value to that entry's
 * column. An address also gives its postal code to a column of its own. Lawyer reading stops at
 * the note's update sentence. Corporation reading copies the head values into each office that a
 * titleSub paragraph begins, keeps an office when its table closes, and stops at the footer.
 */
#include "extraction/detailreaders.h"

#include "extraction/texthelpers.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

struct Label
{
    const char16_t *text;
    int column; // 0-based
};

// Lawyer columns (0-based) that the page fills apart from the labelled ones.
constexpr int LawyerPostalColumn = 8;
constexpr int LawyerUpdateColumn = 12;
constexpr int LawyerAddressColumn = 13;
// The row is this long, so every fixed and labelled column index is in range.
constexpr int LawyerColumns = 14;

// Matched whole, so 氏名 never matches 氏名かな; a label not listed here is skipped.
constexpr std::array<Label, 11> LawyerLabels{{
    {u"登録番号", 0},
    {u"会員区分", 1},
    {u"弁護士会", 2},
    {u"氏名かな", 3},
    {u"氏名", 4},
    {u"性別", 5},
    {u"原資格国の国名", 6},
    {u"事務所名", 7},
    {u"住所", 9},
    {u"電話番号", 10},
    {u"FAX番号", 11},
}};

// Corporation columns (0-based).
constexpr int CorporationOfficeClassColumn = 4;
constexpr int CorporationPostalColumn = 6;
constexpr int CorporationAddressColumn = 10;
constexpr int CorporationColumns = 11;

// The head values go to columns 0, 1 and 2 in this order.
constexpr std::array<const char16_t *, 3> HeadLabels{{u"届出番号", u"法人名", u"法人種類"}};

// 弁護士会 goes to column 3, between the head values and the office class.
constexpr std::array<Label, 5> OfficeLabels{{
    {u"事務所名", 5},
    {u"弁護士会", 3},
    {u"住所", 7},
    {u"電話番号", 8},
    {u"FAX番号", 9},
}};

const char16_t AddressLabel[] = u"住所";

// The page's lines with every control character a space, so no value carries
// one: spreadsheet programs cut or split a field at it.
QStringList ValueLines(const QString &pageText)
{
    QStringList lines = SplitLines(pageText);
    for (QString &line : lines)
        line = SpaceControls(line);
    return lines;
}

// The pointer is into the static table, so it outlives the call; it is null when no label matches.
template <std::size_t N>
const Label *FindLabel(const std::array<Label, N> &labels, const QString &text)
{
    for (const Label &label : labels) {
        if (text == QStringView(label.text))
            return &label;
    }
    return nullptr;
}

// Collects and cleans the value of a label line and stores it; the address
// also gives up its postal code to postalColumn.
void StoreLabelValue(QStringList &row, const QStringList &lines, int i, const Label &label,
                     ValueVariant variant, int postalColumn)
{
    QString value = FinishValue(CollectValue(lines, i, variant));
    if (QStringView(label.text) == QStringView(AddressLabel)) {
        const PostalSplit postal = SplitPostal(value);
        // Without a postal code, the postal column keeps what it held, which is empty in a fresh
        // row.
        if (postal.split)
            row[postalColumn] = postal.postalCode;
        value = postal.rest;
    }
    row[label.column] = Trim(value);
}

// The update date of the note paragraph at line i. No value when the
// paragraph holds no update sentence and the scan goes on.
std::optional<QString> ReadUpdateDate(const QStringList &lines, int i)
{
    // The caller ensures i + 1 < n: the sentence is the line after the note's opening tag.
    const QString sentence = LineText(lines.at(i + 1));
    if (!sentence.contains(QStringLiteral("情報の更新日は")))
        return std::nullopt;
    const qsizetype two = sentence.indexOf(QChar(u'2'));
    // A sentence with no '2' gives an empty date, and that still ends the scan.
    if (two < 0)
        return QString();
    // The date runs from the first '2' on, with です removed.
    return Trim(StringReplace(sentence.mid(two), QStringLiteral("です"), QString()));
}

} // namespace

QStringList ParseLawyerDetail(const QString &pageText, const QString &address)
{
    QStringList row(LawyerColumns);
    // The detail address, cut at its query, is filled in before any label is read.
    row[LawyerAddressColumn] = CutAtQuery(address);

    const QStringList lines = ValueLines(pageText);
    const int n = int(lines.size());
    for (int i = 0; i < n; ++i) {
        const QString &line = lines.at(i);
        if (LineStartsWith(line, QStringLiteral("<th"))) {
            if (const Label *label = FindLabel(LawyerLabels, LineText(line)))
                StoreLabelValue(row, lines, i, *label, ValueVariant::Lawyer, LawyerPostalColumn);
        } else if (LineStartsWith(line, QStringLiteral("<p ")) && LineContains(line, QStringLiteral("\"note\""))
                   && i + 1 < n) {
            // The update sentence ends the scan, even when it holds no date.
            if (const std::optional<QString> date = ReadUpdateDate(lines, i)) {
                row[LawyerUpdateColumn] = *date;
                break;
            }
        }
    }
    return row;
}

QList<QStringList> ParseCorporationDetail(const QString &pageText, const QString &address)
{
    QList<QStringList> rows;

    std::array<QString, HeadLabels.size()> head;
    // Values labelled before the first titleSub land here; a later titleSub replaces this row.
    QStringList office(CorporationColumns);
    const QStringList lines = ValueLines(pageText);
    const int n = int(lines.size());
    for (int i = 0; i < n; ++i) {
        const QString &line = lines.at(i);
        if (LineStartsWith(line, QStringLiteral("<dt"))) {
            const QString text = LineText(line);
            for (std::size_t h = 0; h < HeadLabels.size(); ++h) {
                // A head label on the last line has no value and is skipped; a repeated label
                // keeps the later value.
                if (text == QStringView(HeadLabels[h]) && i + 1 < n)
                    head[h] = Trim(FinishValue(LineText(lines.at(i + 1))));
            }
        } else if (LineStartsWith(line, QStringLiteral("<p "))) {
            if (LineContains(line, QStringLiteral("titleSub"))) {
                // Each titleSub starts an empty row, so the previous office's values are dropped,
                // and the head values read so far fill columns 0 to 2.
                office = QStringList(CorporationColumns);
                for (std::size_t h = 0; h < head.size(); ++h)
                    office[int(h)] = head[h];
                office[CorporationOfficeClassColumn] = LineText(line);
                office[CorporationAddressColumn] = CutAtQuery(address);
            }
        } else if (LineStartsWith(line, QStringLiteral("<th"))) {
            if (const Label *label = FindLabel(OfficeLabels, LineText(line)))
                StoreLabelValue(office, lines, i, *label, ValueVariant::Corporation, CorporationPostalColumn);
        } else if (LineStartsWith(line, QStringLiteral("</t")) && Trim(line) == QStringLiteral("</tbody></table>")) {
            // The office is kept only when its table closes straight after a row end.
            if (i > 0 && Trim(lines.at(i - 1)) == QStringLiteral("</tr>"))
                rows.append(office);
        } else if (LineStartsWith(line, QStringLiteral("<di")) && LineContains(line, QStringLiteral("footerArea"))) {
            break;
        }
    }
    return rows;
}

bool IsLawyerDetailPage(const QString &pageText)
{
    // Plain lines are enough here: only label texts are tested, not values.
    const QStringList lines = SplitLines(pageText);
    return std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return LineStartsWith(line, QStringLiteral("<th")) && FindLabel(LawyerLabels, LineText(line));
    });
}

bool IsCorporationDetailPage(const QString &pageText)
{
    // A page counts as a corporation detail page when at least one office is kept; no address is
    // needed for that test.
    return !ParseCorporationDetail(pageText, QString()).isEmpty();
}
