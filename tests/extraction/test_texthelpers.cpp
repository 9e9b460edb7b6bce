/*
 * Table-driven Qt tests for the helpers that turn a page-text script's result into lines and field
 * values. Each _data slot adds named columns and fills them row by row, and the slot of the same
 * name fetches one row at a time and compares the helper's output with the expected column. The
 * rows pin edge behaviour: escape decoding, quote-aware line splitting, ASCII-only trimming,
 * case-sensitive markers, tag stripping, case-insensitive replacement, value collection per
 * variant, postal-code splitting and query cutting. One slot checks the tag scanner against a
 * regular expression on random texts instead of a table.
 */
#include "extraction/texthelpers.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

// QTest runs each x_data slot before the slot x and calls x once for each row it added, so both
// names must stay paired.
class TestTextHelpers : public QObject
{
    Q_OBJECT

private slots:
    void decodeScriptResult_data();
    void decodeScriptResult();
    void splitLines_data();
    void splitLines();
    void trim_data();
    void trim();
    void lineStartsWith_data();
    void lineStartsWith();
    void lineContains_data();
    void lineContains();
    void stripTags_data();
    void stripTags();
    void stripTagsAgreesWithTagPattern();
    void lineText();
    void stringReplace_data();
    void stringReplace();
    void collectValue_data();
    void collectValue();
    void finishValue_data();
    void finishValue();
    void splitPostal_data();
    void splitPostal();
    void cutAtQuery_data();
    void cutAtQuery();
};

void TestTextHelpers::decodeScriptResult_data()
{
    QTest::addColumn<QString>("json");
    // When decoded is false, DecodeScriptResult gives no value and the expected text is left
    // unused.
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QString>("text");

    // Only percent escapes are decoded, so quotes, plus signs and raw non-ASCII characters pass
    // through unchanged.
    QTest::newRow("quotes stay") << "\"<p>\"" << true << "\"<p>\"";
    QTest::newRow("empty") << "" << true << "";
    // Escapes are UTF-8 bytes in either letter case, so three escapes here make one character.
    QTest::newRow("upper-case escapes") << "%E5%BC%81" << true << "弁";
    QTest::newRow("lower-case escapes") << "%e5%bc%81" << true << "弁";
    // A doubled percent stands for one literal percent and is taken as a pair, so in %%41 the 41
    // is never read as an escape.
    QTest::newRow("double percent") << "100%%" << true << "100%";
    QTest::newRow("double percent then digits") << "%%41" << true << "%41";
    QTest::newRow("plus stays") << "+81 3" << true << "+81 3";
    QTest::newRow("escaped plus") << "%2B" << true << "+";
    QTest::newRow("line feed") << "a%0Ab" << true << "a\nb";
    QTest::newRow("raw non-ASCII") << "弁護士" << true << "弁護士";
    QTest::newRow("raw and escaped mixed") << "%E5%BC%81護" << true << "弁護";
    QTest::newRow("four-byte sequence") << "%F0%9F%98%80" << true << QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("raw surrogate pair") << QString::fromUtf8("\xF0\x9F\x98\x80") << true
                                        << QString::fromUtf8("\xF0\x9F\x98\x80");
    // A byte that is not valid UTF-8 becomes U+FFFD instead of making the decode fail.
    QTest::newRow("invalid UTF-8 byte") << "a%FFb" << true << QStringLiteral("a\uFFFDb");
    // A percent without two hex digits after it, including one cut off at the end, makes the whole
    // decode fail rather than giving partial text.
    QTest::newRow("percent then letters") << "%GG" << false << "";
    QTest::newRow("percent then one hex digit") << "%4G" << false << "";
    QTest::newRow("percent at end") << "ab%" << false << "";
    QTest::newRow("percent and one digit at end") << "ab%4" << false << "";
}

void TestTextHelpers::decodeScriptResult()
{
    QFETCH(QString, json);
    QFETCH(bool, decoded);
    QFETCH(QString, text);

    // has_value is checked first, and the value is read only on rows that expect a decode.
    const std::optional<QString> result = DecodeScriptResult(json);
    QCOMPARE(result.has_value(), decoded);
    if (decoded)
        QCOMPARE(*result, text);
}

void TestTextHelpers::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    // Empty text gives no lines, but a lone line feed gives two empty lines: each line feed ends
    // one line and starts another.
    QTest::newRow("empty text") << "" << QStringList();
    QTest::newRow("one line") << "abc" << QStringList{"abc"};
    QTest::newRow("empty line kept") << "a\n\nb" << QStringList{"a", "", "b"};
    QTest::newRow("final line feed") << "a\n" << QStringList{"a", ""};
    QTest::newRow("only a line feed") << "\n" << QStringList{"", ""};
    // Only line feeds split, so a carriage return stays at the end of its line.
    QTest::newRow("carriage return stays") << "a\r\nb" << QStringList{"a\r", "b"};
    // A quote after other text on a line is kept as an ordinary character.
    QTest::newRow("quote inside a line") << "a\"b\nc" << QStringList{"a\"b", "c"};
    // A leading quote opens a run that is returned without its quotes and may hold line feeds.
    QTest::newRow("quoted run") << "\"ab\"" << QStringList{"ab"};
    QTest::newRow("quoted run then line feed") << "\"ab\"\ncd" << QStringList{"ab", "cd"};
    QTest::newRow("quoted run then final line feed") << "\"ab\"\n" << QStringList{"ab", ""};
    QTest::newRow("quoted run spans line feeds") << "\"a\nb\"" << QStringList{"a\nb"};
    // Inside a run a doubled quote stands for one quote, so "a""b" gives a"b. The c after the
    // closing quote becomes the next line.
    QTest::newRow("doubled quote inside run") << "\"a\"\"b\"c" << QStringList{"a\"b", "c"};
    // An unclosed run lasts to the end of the text. In the three-quote row, the first quote opens
    // the run, the doubled pair yields one quote, and nothing closes it.
    QTest::newRow("unclosed run") << "\"abc" << QStringList{"abc"};
    QTest::newRow("empty run") << "\"\"" << QStringList{""};
    QTest::newRow("run of one quote, unclosed") << "\"\"\"" << QStringList{"\""};
    // Page text in the form the script returns it: the run closes at the first inner quote, the
    // rest of that source line becomes its own line, and the final quote stays as text.
    QTest::newRow("page text")
        << "\"<html lang=\"ja\">\n<body>\n</body>\""
        << QStringList{"<html lang=", "ja\">", "<body>", "</body>\""};
}

void TestTextHelpers::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);

    QCOMPARE(SplitLines(text), lines);
}

void TestTextHelpers::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");

    // Spaces and ASCII controls such as tab, CR, LF, 0x01 and 0x1f are removed from both ends,
    // while the inner space stays.
    QTest::newRow("controls and spaces") << QStringLiteral(" \t\r\n a b \x01\x1f") << "a b";
    // Non-ASCII blanks such as U+3000 and U+00A0 are not trimmed.
    QTest::newRow("ideographic space stays") << QStringLiteral("\u3000a\u3000") << QStringLiteral("\u3000a\u3000");
    QTest::newRow("no-break space stays") << QStringLiteral("\u00a0a") << QStringLiteral("\u00a0a");
    QTest::newRow("only blanks") << "  \t " << "";
    QTest::newRow("empty") << "" << "";
}

void TestTextHelpers::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);

    QCOMPARE(Trim(text), trimmed);
}

void TestTextHelpers::lineStartsWith_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("starts");

    // Leading blanks are trimmed before a case-sensitive prefix test, so <TH> misses <th but
    // <thead> still matches it.
    QTest::newRow("indented th") << "  <th>登録番号</th>" << "<th" << true;
    QTest::newRow("upper-case TH") << "<TH>登録番号</TH>" << "<th" << false;
    QTest::newRow("thead") << "<thead>" << "<th" << true;
    QTest::newRow("paragraph with blank") << "\t<p class=\"x\">" << "<p " << true;
    QTest::newRow("pre is no paragraph") << "<pre>" << "<p " << false;
    // The line is trimmed at both ends first, so "<p \r" becomes "<p" and no longer matches a
    // marker that ends in a blank.
    QTest::newRow("blank of marker trimmed away") << "<p \r" << "<p " << false;
    QTest::newRow("shorter than marker") << "<t" << "<th" << false;
    QTest::newRow("closing td") << "</td>" << "</t" << true;
    // U+3000 survives trimming, so a line that starts with it never matches.
    QTest::newRow("ideographic space first") << QStringLiteral("\u3000<th>") << "<th" << false;
    QTest::newRow("empty line") << "" << "<di" << false;
}

void TestTextHelpers::lineStartsWith()
{
    QFETCH(QString, line);
    QFETCH(QString, marker);
    QFETCH(bool, starts);

    QCOMPARE(LineStartsWith(line, marker), starts);
}

void TestTextHelpers::lineContains_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("contains");

    // LineContains is a plain case-sensitive substring test, so the quoted marker finds a lone
    // class word but not one among others.
    QTest::newRow("quoted class word") << "<p class=\"note\">" << "\"note\"" << true;
    QTest::newRow("class word among others") << "<p class=\"note small\">" << "\"note\"" << false;
    QTest::newRow("letter case matters") << "<div class=\"FooterArea\">" << "footerArea" << false;
    // The line is searched untrimmed, so trailing blanks can match a blank marker.
    QTest::newRow("in trailing blanks") << "<p>  " << "  " << true;
}

void TestTextHelpers::lineContains()
{
    QFETCH(QString, line);
    QFETCH(QString, marker);
    QFETCH(bool, contains);

    QCOMPARE(LineContains(line, marker), contains);
}

void TestTextHelpers::stripTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");

    // A tag is a < followed by at least one character other than > and then a >. Brackets with
    // nothing inside, or a < with no > after it, stay as text.
    QTest::newRow("two cells") << "<td>a</td><td>b</td>" << "ab";
    QTest::newRow("lone less-than") << "a < b" << "a < b";
    QTest::newRow("less-than without closing") << "a<b" << "a<b";
    QTest::newRow("empty brackets stay") << "<>" << "<>";
    // The empty <> is kept, and no < comes before the a, so the last > closes nothing.
    QTest::newRow("empty brackets then text") << "<>a>" << "<>a>";
    // In <<a> the second < counts as tag content, so the whole <<a> is one tag.
    QTest::newRow("nested opening") << "<<a>b" << "b";
    // Tag content may include a line feed.
    QTest::newRow("tag over a line feed") << "x<a\nb>y" << "xy";
    QTest::newRow("spaces between tags stay") << "<td> a </td>" << " a ";
    QTest::newRow("no tags") << "abc" << "abc";
}

void TestTextHelpers::stripTags()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);

    QCOMPARE(StripTags(text), stripped);
}

// The tag pattern is the definition; the scanner must agree with it on any text.
void TestTextHelpers::stripTagsAgreesWithTagPattern()
{
    // At least one character other than > between the brackets, the same pattern the tag cases
    // above follow.
    const QRegularExpression tag(QStringLiteral("<([^>]+)>"));
    // An alphabet of only brackets, a letter, a space and a line feed makes bracket edge cases
    // frequent.
    const QString alphabet = QStringLiteral("<>a \n");
    // A fixed seed gives the same texts on every run, so any failing text can be reproduced.
    QRandomGenerator random(932);
    for (int round = 0; round < 5000; ++round) {
        QString text;
        // Lengths run from 0 to 11, so empty text is included.
        const int length = random.bounded(12);
        for (int k = 0; k < length; ++k)
            text.append(alphabet.at(random.bounded(alphabet.size())));
        QString expected = text;
        // QString::replace with a pattern removes non-overlapping matches from left to right, and
        // that result is taken as the expected output.
        expected.replace(tag, QString());
        QCOMPARE(StripTags(text), expected);
    }
}

void TestTextHelpers::lineText()
{
    // Trimming happens before the tags are stripped: the indent and the \r go, while the blanks
    // between the tags stay and give " a b ".
    QCOMPARE(LineText(QStringLiteral("  <td> a <b>b</b> </td>\r")), QStringLiteral(" a b "));
}

void TestTextHelpers::stringReplace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("replaced");

    // Every occurrence is replaced, and matching ignores letter case.
    QTest::newRow("every occurrence") << "axbxc" << "x" << "-" << "a-b-c";
    QTest::newRow("letter case ignored") << "A<BR> B" << "<br> " << " " << "A B";
    QTest::newRow("entity in capitals") << "a&AMP;b" << "&amp;" << "&" << "a&b";
    // The text is scanned once from left to right: the leading aa in aaa becomes a, giving aa,
    // which is not searched again.
    QTest::newRow("one pass") << "aaa" << "aa" << "a" << "aa";
    // Inserted text is not searched again, so replacing a with aa ends.
    QTest::newRow("inserted text not searched") << "ab" << "a" << "aa" << "aab";
    QTest::newRow("removal") << "全25件中" << "全" << "" << "25件中";
    // An empty old text leaves the text unchanged.
    QTest::newRow("empty old text") << "abc" << "" << "x" << "abc";
}

void TestTextHelpers::stringReplace()
{
    QFETCH(QString, text);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, replaced);

    QCOMPARE(StringReplace(text, oldText, newText), replaced);
}

void TestTextHelpers::collectValue_data()
{
    QTest::addColumn<QStringList>("lines");
    // labelIndex is the line that holds the label, and the value is read from the lines after it.
    QTest::addColumn<int>("labelIndex");
    QTest::addColumn<ValueVariant>("variant");
    QTest::addColumn<QString>("value");

    const QString label = QStringLiteral("<th>住所</th>");
    const QString end = QStringLiteral("</tr>");
    const auto lawyer = ValueVariant::Lawyer;
    const auto corporation = ValueVariant::Corporation;

    // The lawyer variant drops <br> outright, while the corporation variant puts a space in its
    // place. A blank already after the break is kept in both cases, so the corporation value then
    // has two spaces.
    QTest::newRow("break with blank, lawyer") << QStringList{label, "<td>A<br> B</td>", end} << 0 << lawyer << "A B";
    QTest::newRow("break without blank, lawyer") << QStringList{label, "<td>A<br>B</td>", end} << 0 << lawyer << "AB";
    QTest::newRow("break without blank, corporation") << QStringList{label, "<td>A<br>B</td>", end} << 0 << corporation << "A B";
    QTest::newRow("break with blank, corporation") << QStringList{label, "<td>A<br> B</td>", end} << 0 << corporation << "A  B";
    // With nothing before the break, the lawyer value loses the blank, while the corporation value
    // keeps the break's space and the blank, two leading spaces in all.
    QTest::newRow("lawyer trims after the break") << QStringList{label, "<br> A", end} << 0 << lawyer << "A";
    QTest::newRow("corporation does not") << QStringList{label, "<br> A", end} << 0 << corporation << "  A";
    // Value lines are joined with nothing between them.
    QTest::newRow("pieces joined") << QStringList{label, "A", "B", end} << 0 << lawyer << "AB";
    // Collection stops at a header line or a closing tag line, while a line that opens with <td is
    // still read.
    QTest::newRow("stops at header line") << QStringList{label, "A", "<th>x</th>", "B", end} << 0 << lawyer << "A";
    QTest::newRow("stops at closing tag") << QStringList{label, "A", "</td>", "B", end} << 0 << lawyer << "A";
    QTest::newRow("td line is a value line") << QStringList{label, "<td>x</td>", end} << 0 << lawyer << "x";
    // At most four lines after the label are read, so 1 to 4 are kept and 5 is dropped.
    QTest::newRow("at most four lines") << QStringList{label, "1", "2", "3", "4", "5", end} << 0 << lawyer << "1234";
    // The last line of the list is never read as a value, so these three rows give an empty value.
    QTest::newRow("last line never read") << QStringList{label, "A"} << 0 << lawyer << "";
    QTest::newRow("label on second-to-last line") << QStringList{"x", label, "A"} << 1 << lawyer << "";
    QTest::newRow("label on last line") << QStringList{"x", label} << 1 << lawyer << "";
}

void TestTextHelpers::collectValue()
{
    QFETCH(QStringList, lines);
    QFETCH(int, labelIndex);
    QFETCH(ValueVariant, variant);
    QFETCH(QString, value);

    QCOMPARE(CollectValue(lines, labelIndex, variant), value);
}

void TestTextHelpers::finishValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("finished");

    // &nbsp; in any letter case becomes a space, and &amp; becomes &.
    QTest::newRow("no-break entity") << "&nbsp;" << " ";
    QTest::newRow("entity in capitals") << "a&NBSP;b" << "a b";
    QTest::newRow("ampersand entity") << "A&amp;B" << "A&B";
    // &nbsp; is replaced before &amp;, so &amp;nbsp; ends as the literal &nbsp; and not as a
    // space.
    QTest::newRow("order: no-break before ampersand") << "&amp;nbsp;" << "&nbsp;";
    // Spaces shrink as if in one pass that turns each pair into one. Three spaces give one plus
    // the leftover, two in all; four give two pairs, also two.
    QTest::newRow("three spaces to two") << "a   b" << "a  b";
    QTest::newRow("four spaces to two") << "a    b" << "a  b";
    // The shrinking comes after entity replacement, so the blank and the space from &nbsp; form a
    // pair and become one.
    QTest::newRow("entity next to a space") << "a &nbsp;b" << "a b";
    // Only those two entities are decoded, so &lt;, &gt; and &quot; stay.
    QTest::newRow("other references stay") << "&lt;&gt;&quot;" << "&lt;&gt;&quot;";
}

void TestTextHelpers::finishValue()
{
    QFETCH(QString, value);
    QFETCH(QString, finished);

    QCOMPARE(FinishValue(value), finished);
}

void TestTextHelpers::splitPostal_data()
{
    QTest::addColumn<QString>("address");
    // When split is false, postalCode is empty and rest holds the address, but with the blank
    // after the mark removed.
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("postalCode");
    QTest::addColumn<QString>("rest");

    // The blank after 〒 is dropped, and the code runs up to the next blank. That blank goes too,
    // and the text before and after it joins as rest.
    QTest::newRow("mark and space") << "〒 100-0001 東京都千代田区" << true << "〒100-0001" << "東京都千代田区";
    QTest::newRow("mark without space") << "〒100-0001 東京都" << true << "〒100-0001" << "東京都";
    QTest::newRow("building name first") << "丸ビル 〒100-0001 東京都" << true << "〒100-0001" << "丸ビル 東京都";
    QTest::newRow("rest untrimmed") << "〒100-0001  東京都" << true << "〒100-0001" << " 東京都";
    // The code must be followed by a blank, so a code at the end of the address is not split off.
    QTest::newRow("no space after mark") << "東京都 〒100-0001" << false << "" << "東京都 〒100-0001";
    QTest::newRow("only the mark's space") << "〒 100-0001" << false << "" << "〒100-0001";
    QTest::newRow("no mark") << "東京都 千代田区" << false << "" << "東京都 千代田区";
    QTest::newRow("empty") << "" << false << "" << "";
}

void TestTextHelpers::splitPostal()
{
    QFETCH(QString, address);
    QFETCH(bool, split);
    QFETCH(QString, postalCode);
    QFETCH(QString, rest);

    const PostalSplit result = SplitPostal(address);
    QCOMPARE(result.split, split);
    QCOMPARE(result.postalCode, postalCode);
    QCOMPARE(result.rest, rest);
}

void TestTextHelpers::cutAtQuery_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("cut");

    // Everything from the first ? is cut, so any later ? goes with it, and an address that is only
    // a query becomes empty.
    QTest::newRow("query") << "https://x.invalid/d/1?a=1&b=2?c" << "https://x.invalid/d/1";
    QTest::newRow("no query") << "https://x.invalid/d/1" << "https://x.invalid/d/1";
    QTest::newRow("only a query") << "?a" << "";
}

void TestTextHelpers::cutAtQuery()
{
    QFETCH(QString, address);
    QFETCH(QString, cut);

    QCOMPARE(CutAtQuery(address), cut);
}

QTEST_APPLESS_MAIN(TestTextHelpers)
#include "test_texthelpers.moc"
