/*
 * Tests ParseLawyerDetail, ParseCorporationDetail and the two page recognizers on hand-built pages
 * and on the lawyer and corporation fixtures. Each page is built as markup and passed through
 * PageTextAsRead, so the readers get the same decoded text they get in a run. Expected results
 * come from Row, which places values at 1-based columns of a fixed-width list. Lawyer rows are 14
 * wide, with the query-free address last, and corporation rows are 11 wide. The cases pin down how
 * cells are joined, which entities are decoded, how postal marks are split, how repeated labels
 * behave, where scanning stops, and how control characters become spaces.
 */
#include "extraction/detailreaders.h"
#include "extraction/pagetext.h"
#include "extraction/texthelpers.h"

#include <QFile>
#include <QTest>

#include <algorithm>

using Cells = QList<QPair<int, QString>>;

namespace {

// Every expected row ends with this address; cases append a query to it to show that the readers
// cut the query off.
const QString Address = QStringLiteral("https://example.invalid/detail/1");

// A row of the given width whose listed columns (1-based) hold the listed values.
QStringList Row(int columns, const Cells &cells)
{
    // QStringList(columns) fills every column with an empty string, so unlisted columns match the
    // readers' empty fields. A column outside 1..columns is out of range.
    QStringList row(columns);
    for (const auto &[column, value] : cells)
        row[column - 1] = value;
    return row;
}

// The decoded page text the readers get for this markup, as in a run.
QString PageText(const QString &markup)
{
    // If decoding fails, the readers get an empty string, so the failure shows up as mismatched
    // rows instead of an abort. As TestPageText checks, the decoded text is the markup wrapped in
    // double quotes.
    const std::optional<QString> text = PageTextAsRead(markup);
    return text.value_or(QString());
}

// A page whose body holds these lines, with a head like the directory's pages.
QString Page(const QStringList &bodyLines)
{
    // Lines are joined with '\n', so each list entry becomes one line of the page text. The
    // readers work line by line, so this split decides many of the cases below.
    const QStringList head{"<!DOCTYPE html>", "<html lang=\"ja\">", "<head><meta charset=\"utf-8\"></head>", "<body>"};
    return PageText((head + bodyLines + QStringList{"</body>", "</html>"}).join(u'\n'));
}

QString Fixture(const QString &name)
{
    // qFatal stops the whole test binary instead of failing one case, because fixture-based cases
    // cannot run without their file.
    QFile file(QStringLiteral(LODORIN_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// The label gets its own th line, followed by the value lines. This is the layout the readers pick
// values from; the "label and value on one line" case shows that a single-line row is not read.
QStringList LabelRow(const QString &label, const QStringList &valueLines)
{
    return QStringList{"<tr>", "<th>" + label + "</th>"} + valueLines + QStringList{"</tr>"};
}

// before, the control character, after.
QString WithControl(const QString &before, char16_t control, const QString &after)
{
    // This embeds a control character that a plain literal line could not carry without upsetting
    // the line split.
    return before + QChar(control) + after;
}

bool HoldsControl(const QString &value)
{
    // This flags C0 controls (below 0x20) and DEL (0x7F). It checks that no field of any output
    // row keeps one.
    return std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

} // namespace

// Each data function supplies the rows for the slot of the same name without "_data"; QFETCH picks
// the columns by name.
class TestDetailReaders : public QObject
{
    Q_OBJECT

private slots:
    void lawyerPage_data();
    void lawyerPage();
    void lawyerFixture();
    void corporationPage_data();
    void corporationPage();
    void corporationFixture();
    void controlCharactersBecomeSpaces_data();
    void controlCharactersBecomeSpaces();
    void detailPagesAreRecognized_data();
    void detailPagesAreRecognized();
};

void TestDetailReaders::lawyerPage_data()
{
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("row");

    // This is a note paragraph laid out as the readers accept it: class exactly "note", and the
    // update sentence on its own line. Per the cases, the date goes to column 13 with its final
    // "。" kept, and label reading stops there.
    const QStringList note{"<p class=\"note\">", "情報の更新日は2023年10月1日です。", "</p>"};
    const QStringList name = LabelRow("氏名", {"<td>山田　太郎</td>"});

    // A page with no label still gives a full 14-wide row, with only the address filled in.
    QTest::newRow("no label at all") << Page({"<p>エラーが発生しました</p>"}) << Address
                                     << Row(14, {{14, Address}});
    // Everything from "?" on is dropped, so column 14 equals Address.
    QTest::newRow("query removed from the address")
        << Page({}) << Address + "?id=1&x=2" << Row(14, {{14, Address}});
    // With th and td on the same line, nothing is taken; the label must stand on its own line with
    // the value on the lines after it.
    QTest::newRow("label and value on one line")
        << Page({"<tr><th>氏名</th><td>山田</td></tr>", "</table>"}) << Address << Row(14, {{14, Address}});
    // "A<br> B" gives "A B" and "A<br>B" gives "AB": a break adds no space of its own in lawyer
    // cells.
    QTest::newRow("break with blank")
        << Page(LabelRow("事務所名", {"<td>A<br> B</td>"})) << Address << Row(14, {{8, "A B"}, {14, Address}});
    QTest::newRow("break without blank")
        << Page(LabelRow("事務所名", {"<td>A<br>B</td>"})) << Address << Row(14, {{8, "AB"}, {14, Address}});
    // The value lines "A" and "B" are joined with nothing, giving "AB".
    QTest::newRow("value over lines")
        << Page(LabelRow("事務所名", {"<td>", "A", "B", "</td>"})) << Address
        << Row(14, {{8, "AB"}, {14, Address}});
    // A cell holding only &nbsp; gives an empty field.
    QTest::newRow("no-break cell") << Page(LabelRow("原資格国の国名", {"<td>&nbsp;</td>"})) << Address
                                  << Row(14, {{14, Address}});
    // Here &amp; is decoded and the two &nbsp; end up as one space, but &lt; and &gt; stay as
    // written: "A&B C &lt;D&gt;".
    QTest::newRow("entities finished")
        << Page(LabelRow("事務所名", {"<td>A&amp;B&nbsp;&nbsp;C &lt;D&gt;</td>"})) << Address
        << Row(14, {{8, "A&B C &lt;D&gt;"}, {14, Address}});
    // The postal-mark part goes to column 9 with the blank after the mark removed, and the rest
    // goes to column 10.
    QTest::newRow("address with postal mark")
        << Page(LabelRow("住所", {"<td>〒 100-0001<br> 東京都千代田区</td>"})) << Address
        << Row(14, {{9, "〒100-0001"}, {10, "東京都千代田区"}, {14, Address}});
    // Without a mark, column 9 stays empty and the whole value, with its inner blank, goes to
    // column 10.
    QTest::newRow("address without postal mark")
        << Page(LabelRow("住所", {"<td>東京都 千代田区</td>"})) << Address
        << Row(14, {{10, "東京都 千代田区"}, {14, Address}});
    // The text before the mark and the text after the postal code are joined with one space in
    // column 10: "丸ビル 東京都".
    QTest::newRow("building name before postal mark")
        << Page(LabelRow("住所", {"<td>丸ビル 〒100-0001 東京都</td>"})) << Address
        << Row(14, {{9, "〒100-0001"}, {10, "丸ビル 東京都"}, {14, Address}});
    QTest::newRow("plus sign of a telephone number")
        << Page(LabelRow("電話番号", {"<td>+81-3-1234-5678</td>"})) << Address
        << Row(14, {{11, "+81-3-1234-5678"}, {14, Address}});
    // A later row with the same label overwrites the earlier one, and an empty value clears it.
    QTest::newRow("repeated label overwrites, empty too")
        << Page(name + LabelRow("氏名", {"<td></td>"})) << Address << Row(14, {{14, Address}});
    QTest::newRow("repeated label, later value wins")
        << Page(LabelRow("氏名", {"<td>A</td>"}) + LabelRow("氏名", {"<td>B</td>"})) << Address
        << Row(14, {{5, "B"}, {14, Address}});
    // Label matching is case-sensitive on the th tag.
    QTest::newRow("upper-case TH is no label")
        << Page({"<tr>", "<TH>氏名</TH>", "<td>山田</td>", "</tr>"}) << Address << Row(14, {{14, Address}});
    // "情報の更新日は2023年10月1日です。" yields "2023年10月1日。" in column 13.
    QTest::newRow("update date") << Page(name + note) << Address
                                 << Row(14, {{5, "山田　太郎"}, {13, "2023年10月1日。"}, {14, Address}});
    // Once the note is read, later labels are ignored, so column 5 stays empty.
    QTest::newRow("labels after the note are not read")
        << Page(note + name) << Address << Row(14, {{13, "2023年10月1日。"}, {14, Address}});
    // A note whose sentence has no digit 2 ends the scan without a date, so the name after it is
    // lost too.
    QTest::newRow("date without digit two ends the scan")
        << Page(QStringList{"<p class=\"note\">", "情報の更新日は令和五年です。", "</p>"} + name) << Address
        << Row(14, {{14, Address}});
    // The class must be exactly "note"; with an extra class word the paragraph is passed over and
    // later labels are still read.
    QTest::newRow("other class word: no date, scan goes on")
        << Page(QStringList{"<p class=\"note small\">", "情報の更新日は2023年10月1日です。", "</p>"} + name)
        << Address << Row(14, {{5, "山田　太郎"}, {14, Address}});
    // A sentence on the same line as the opening p is not taken as a date, and the scan continues.
    QTest::newRow("sentence on the paragraph line: no date")
        << Page(QStringList{"<p class=\"note\">情報の更新日は2023年10月1日です。</p>"} + name) << Address
        << Row(14, {{5, "山田　太郎"}, {14, Address}});
    QTest::newRow("note without update sentence: scan goes on")
        << Page(QStringList{"<p class=\"note\">", "※ご注意ください。", "</p>"} + name) << Address
        << Row(14, {{5, "山田　太郎"}, {14, Address}});
    // Here the label and value are the last lines of the decoded text, and no value is read.
    QTest::newRow("label on the page's last lines")
        << PageText("<html lang=\"ja\">\n<th>氏名</th>\n<td>山田</td>") << Address << Row(14, {{14, Address}});
}

void TestDetailReaders::lawyerPage()
{
    QFETCH(QString, pageText);
    QFETCH(QString, address);
    QFETCH(QStringList, row);

    // The whole row is compared, so a stray value in any column fails the case.
    QCOMPARE(ParseLawyerDetail(pageText, address), row);
}

void TestDetailReaders::lawyerFixture()
{
    const QStringList expected{"12345", "弁護士", "東京弁護士会", "やまだ　たろう", "山田　太郎", "男性", "",
                               "山田&鈴木法律事務所", "〒100-0001", "東京都千代田区千代田1-1 千代田ビル5階",
                               "+81-3-1234-5678", "03-1234-5679", "2023年10月1日。", Address};
    // The fixture is read with "?from=list" added, so the last column shows the query removed.
    QCOMPARE(ParseLawyerDetail(PageText(Fixture("lawyer.html")), Address + "?from=list"), expected);
}

void TestDetailReaders::corporationPage_data()
{
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<QList<QStringList>>("rows");

    // The dt/dd pairs fill columns 1 to 3 of every office row; "A&amp;B法人" shows that entities are
    // decoded there.
    const QStringList head{"<dl>", "<dt>届出番号</dt>", "<dd>第1号</dd>", "<dt>法人名</dt>", "<dd>A&amp;B法人</dd>",
                           "<dt>法人種類</dt>", "<dd>弁護士法人</dd>", "</dl>"};
    // The titleSub paragraph sets column 5. Labels inside the following table fill office columns,
    // such as "事務所名" in 6 and "弁護士会" in 4.
    const QStringList office = QStringList{"<p class=\"titleSub\">主たる事務所</p>", "<table>", "<tbody>"}
                               + LabelRow("事務所名", {"<td>本店</td>"}) + LabelRow("弁護士会", {"<td>東京</td>"});
    // Per the cases, a row end on its own line followed by a table end on the next line makes the
    // reader emit the current office.
    const QStringList tableEnd{"</tr>", "</tbody></table>"};
    const QStringList mainRow = Row(11, {{1, "第1号"}, {2, "A&B法人"}, {3, "弁護士法人"}, {4, "東京"},
                                         {5, "主たる事務所"}, {6, "本店"}, {11, Address}});

    QTest::newRow("one office, head value with its entity read")
        << Page(head + office + tableEnd) << QList<QStringList>{mainRow};
    // When both ends share one line, no row is written.
    QTest::newRow("table end on one line writes nothing")
        << Page(head + office + QStringList{"</tr></tbody></table>"}) << QList<QStringList>{};
    // Without a preceding "</tr>" line, the table end writes nothing.
    QTest::newRow("table end without row end writes nothing")
        << Page(head + office + QStringList{"<tr><td>備考</td>", "</tbody></table>"}) << QList<QStringList>{};
    // A table end does not reset the office values, so a second end emits the same office again.
    QTest::newRow("second table end repeats the office")
        << Page(head + office + tableEnd + QStringList{"<table>", "<tr>"} + tableEnd)
        << QList<QStringList>{mainRow, mainRow};
    // Before any titleSub heading, an ended table gives a row with only its office labels: the
    // head values and the address stay empty.
    QTest::newRow("table before the first heading")
        << Page(head + LabelRow("事務所名", {"<td>X</td>"}) + QStringList{"</tbody></table>"})
        << QList<QStringList>{Row(11, {{6, "X"}})};
    // A new heading clears the previous office's values: column 4 ("東京") is gone from the second
    // row, while the head values remain.
    QTest::newRow("heading empties the previous office")
        << Page(head + office + tableEnd + QStringList{"<p class=\"titleSub\">従たる事務所</p>"}
                + LabelRow("事務所名", {"<td>支店</td>"}) + tableEnd)
        << QList<QStringList>{mainRow, Row(11, {{1, "第1号"}, {2, "A&B法人"}, {3, "弁護士法人"},
                                                {5, "従たる事務所"}, {6, "支店"}, {11, Address}})};
    // Tags are removed from the class text but its blanks are not trimmed.
    QTest::newRow("office class keeps enclosed spaces")
        << Page(QStringList{"<p class=\"titleSub\"><span> 主たる事務所 </span></p>"} + tableEnd)
        << QList<QStringList>{Row(11, {{5, " 主たる事務所 "}, {11, Address}})};
    // In corporation cells a break becomes a space even without a blank. The trailing &nbsp; is
    // dropped, the postal part goes to column 7 and the rest to column 8.
    QTest::newRow("corporation break becomes a space, postal split")
        << Page(QStringList{"<p class=\"titleSub\">主たる事務所</p>"}
                + LabelRow("住所", {"<td>〒100-0001<br>東京都<br>千代田区&nbsp;</td>"}) + tableEnd)
        << QList<QStringList>{Row(11, {{5, "主たる事務所"}, {7, "〒100-0001"}, {8, "東京都 千代田区"}, {11, Address}})};
    // A paragraph without titleSub neither changes the class nor ends the office.
    QTest::newRow("paragraph without titleSub does nothing")
        << Page(QStringList{"<p class=\"titleSub\">主たる事務所</p>", "<p class=\"lead\">説明</p>"} + tableEnd) << QList<QStringList>{Row(11, {{5, "主たる事務所"}, {11, Address}})};
    // Nothing after the footerArea div is read; the head values before it produce no row on their
    // own.
    QTest::newRow("footer ends the page")
        << Page(head + QStringList{"<div class=\"footerArea\">"} + office + tableEnd) << QList<QStringList>{};
}

void TestDetailReaders::corporationPage()
{
    QFETCH(QString, pageText);
    QFETCH(QList<QStringList>, rows);

    // The query "?id=7" is cut off, so the expected rows carry the plain Address.
    QCOMPARE(ParseCorporationDetail(pageText, Address + "?id=7"), rows);
}

void TestDetailReaders::corporationFixture()
{
    // Each office row starts with the same three head values. The third office shows that labels
    // it lacks leave empty strings in columns 4 and 7.
    const QStringList head{"第123号", "弁護士法人さくら&パートナーズ", "弁護士法人"};
    const QList<QStringList> expected{
        head + QStringList{"第一東京弁護士会", "主たる事務所", "弁護士法人さくら&パートナーズ東京事務所", "〒100-0001",
                           "東京都千代田区千代田1-1", "03-1111-2222", "03-1111-2223", Address},
        head + QStringList{"大阪弁護士会", "従たる事務所", "弁護士法人さくら&パートナーズ大阪事務所", "〒530-0001",
                           "大阪府大阪市北区梅田1-1 梅田ビル3階", "06-2222-3333", "", Address},
        head + QStringList{"", "従たる事務所", "弁護士法人さくら&パートナーズ札幌事務所", "",
                           "北海道札幌市中央区北1条西1", "011-333-4444", "", Address},
    };
    QCOMPARE(ParseCorporationDetail(PageText(Fixture("corporation.html")), Address), expected);
}

void TestDetailReaders::controlCharactersBecomeSpaces_data()
{
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<bool>("corporation");
    QTest::addColumn<int>("column"); // 1-based, of the first row
    QTest::addColumn<QString>("value");

    const auto lawyerCell = [](const QString &label, const QString &cell) {
        return Page(LabelRow(label, {"<td>" + cell + "</td>"}));
    };
    // The control character between two words becomes one space.
    QTest::newRow("NUL in a name") << lawyerCell("氏名", WithControl("山田", 0x00, "太郎")) << false << 5
                                   << "山田 太郎";
    QTest::newRow("U+001A in an office name") << lawyerCell("事務所名", WithControl("A&amp;B", 0x1A, "法律事務所"))
                                              << false << 8 << "A&B 法律事務所";
    QTest::newRow("bare CR in an address")
        << lawyerCell("住所", "〒 100-0001<br> " + WithControl("東京都", 0x0D, "千代田区")) << false << 10
        << "東京都 千代田区";
    // A control character next to an existing blank gives a single space, not two.
    QTest::newRow("beside a space, one space as for a break")
        << lawyerCell("事務所名", WithControl("A ", 0x01, "B")) << false << 8 << "A B";
    // A control character at the end becomes a space that is then trimmed away.
    QTest::newRow("U+007F at the end, trimmed") << lawyerCell("電話番号", WithControl("03-1234-5678", 0x7F, ""))
                                                << false << 11 << "03-1234-5678";
    QTest::newRow("tab") << lawyerCell("FAX番号", WithControl("03", 0x09, "1234")) << false << 12 << "03 1234";
    // The value lines "\"A" and "B\"" give "A B". Unlike the "value over lines" case, which joins
    // with nothing, the line break inside the quoted run becomes one space.
    QTest::newRow("line feed inside a quoted run")
        << Page({"<tr>", "<th>事務所名</th>", "\"A", "B\"", "</tr>"}) << false << 8 << "A B";
    // A control character inside the update sentence survives into the date as a space.
    QTest::newRow("update date")
        << Page({"<p class=\"note\">", WithControl("情報の更新日は2023年10月", 0x1F, "1日です。"), "</p>"}) << false
        << 13 << "2023年10月 1日。";

    const QStringList tableEnd{"</tr>", "</tbody></table>"};
    // This builds a minimal corporation page with one head value, an office class and a phone
    // cell; per the cases, the phone lands in column 9.
    const auto office = [&tableEnd](const QString &headName, const QString &officeClass, const QString &phone) {
        return Page(QStringList{"<dl>", "<dt>法人名</dt>", "<dd>" + headName + "</dd>", "</dl>",
                                "<p class=\"titleSub\">" + officeClass + "</p>", "<table>", "<tbody>"}
                    + LabelRow("電話番号", {"<td>" + phone + "</td>"}) + tableEnd);
    };
    QTest::newRow("NUL in a corporation name")
        << office(WithControl("A法人", 0x00, "東京"), "主たる事務所", "03") << true << 2 << "A法人 東京";
    QTest::newRow("U+001A in an office class")
        << office("A法人", WithControl("主たる", 0x1A, "事務所"), "03") << true << 5 << "主たる 事務所";
    QTest::newRow("bare CR in an office value")
        << office("A法人", "主たる事務所", WithControl("03-1111", 0x0D, "2222")) << true << 9 << "03-1111 2222";
}

void TestDetailReaders::controlCharactersBecomeSpaces()
{
    QFETCH(QString, pageText);
    QFETCH(bool, corporation);
    QFETCH(int, column);
    QFETCH(QString, value);

    const QList<QStringList> rows = corporation ? ParseCorporationDetail(pageText, Address)
                                                : QList<QStringList>{ParseLawyerDetail(pageText, Address)};
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first().at(column - 1), value);
    // Every field of every row is checked, not only the compared column; a failing row is printed
    // joined with '|'.
    for (const QStringList &row : rows)
        QVERIFY2(std::none_of(row.cbegin(), row.cend(), HoldsControl), qPrintable(row.join(u'|')));
}

void TestDetailReaders::detailPagesAreRecognized_data()
{
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<bool>("lawyer");
    QTest::addColumn<bool>("corporation");
    QTest::newRow("lawyer fixture") << PageText(Fixture("lawyer.html")) << true << false;
    // Its offices carry labels a lawyer page has too; the mode decides which reader asks.
    QTest::newRow("corporation fixture") << PageText(Fixture("corporation.html")) << true << true;
    // A single known lawyer label is enough for the lawyer recognizer.
    QTest::newRow("one lawyer label") << Page(LabelRow("氏名", {"<td>山田</td>"})) << true << false;
    // A table whose only label is unknown is not recognized as either kind.
    QTest::newRow("a table of other labels") << Page(LabelRow("備考", {"<td>なし</td>"})) << false << false;
    QTest::newRow("an error page") << Page({"<h1>エラー（500）</h1>", "<p>ただいまページを表示できません。</p>"}) << false << false;
    QTest::newRow("nothing at all") << QString() << false << false;
}

void TestDetailReaders::detailPagesAreRecognized()
{
    QFETCH(QString, pageText);
    QFETCH(bool, lawyer);
    QFETCH(bool, corporation);
    // Both recognizers are checked independently on every page, since a page can satisfy both.
    QCOMPARE(IsLawyerDetailPage(pageText), lawyer);
    QCOMPARE(IsCorporationDetailPage(pageText), corporation);
}

QTEST_APPLESS_MAIN(TestDetailReaders)
#include "test_detailreaders.moc"
