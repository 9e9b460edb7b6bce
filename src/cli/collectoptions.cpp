/*
 * Reads the words after "lodorin collect" into CollectOptions, or stops at the first fault with a
 * one-line OptionProblem. Options left out are filled from the stored Conditions, and area names
 * come from the AreaNames callback. Checks run in dependency order: the mode before the member
 * classes, whose names depend on it; the prefecture scope before --area, whose names depend on the
 * scope; and --output before --compare-with previous, which needs {date} in it. CollectHelp builds
 * the same Parser so the help lists exactly the options that are parsed, then adds the exit code
 * table.
 */
#include "collectoptions.h"
#include "commandoutput.h"

#include "cli/collectcommand.h"
#include "areas/areadatabase.h"
#include "run/choices.h"
#include "run/datedname.h"
#include "platform/systemfile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Newlines are removed so the database message fits the one-line OptionProblem.
const QString unreadableDatabase = AreaDatabase::unreadableText().replace(u'\n', QString());

// The options list also fixes the order in which --help shows them.
struct Parser
{
    QCommandLineParser parser;
    const QCommandLineOption lawyers{"lawyers", "弁護士情報を取得する。"};
    const QCommandLineOption corporations{"corporations", "法人情報を取得する。"};
    const QCommandLineOption memberClass{"class", "会員区分（弁護士、弁護士法人など）。繰り返して複数指定できる。", "NAME"};
    const QCommandLineOption prefecture{"prefecture", "この都道府県の市区町村を --area で指定する。", "NAME"};
    const QCommandLineOption area{"area", "地域（都道府県、--prefecture があればその市区町村）。繰り返して複数指定できる。",
                                  "NAME"};
    const QCommandLineOption sort{"sort", "出力順序 1〜6（" + SortOrderNames().join("、") + "）。", "N"};
    const QCommandLineOption start{"start", "開始位置（この件目付近から）。", "N"};
    const QCommandLineOption output{"output",
                                    "保存先の CSV ファイル。{date} は取得を始めた日付（2026-05-01 の形）になる。"
                                    "省略すると bnx.ini の [Config] OutputFolder のフォルダーに"
                                    "「弁護士リスト_{date}.csv」などの名前で保存する。",
                                    "FILE"};
    const QCommandLineOption encoding{"encoding",
                                      "CSV ファイルの文字コード。cp932（既定。Excel などでそのまま開ける）か utf-8"
                                      "（BOM 付き。CP932 にない𠮷などの異体字もそのまま保存する）。",
                                      "NAME"};
    const QCommandLineOption continueRun{"continue", "この条件で中断した取得の続きから取得する（文字コードは前回のファイルのまま）。"};
    const QCommandLineOption continueOld{"continue-old",
                                         QString("%1日以上前に中断した取得でも続きから取得する（--continue を含む）。")
                                             .arg(ProgressRecords::OldAfterDays)};
    const QCommandLineOption resume{"resume",
                                    "この条件で中断した取得があり --continue で続けられるなら続きから、"
                                    "そうでなければ新しく取得する（タイマーなどで無人で実行する場合に）。"};
    const QCommandLineOption compareWith{"compare-with",
                                         "最後まで完全に取得できたら、このファイルとの変更一覧を保存先の横に"
                                         "「…_変更.csv」として保存する。previous なら同じフォルダーにある、"
                                         "ファイル名の日付だけが違う前回の取得結果と比べる。",
                                         "FILE"};
    const QCommandLineOption force{"force", "保存先のファイル（と変更一覧）が既にあれば置き換える。"};
    const QCommandLineOption help{"help", "この説明を表示する。"};
    const QList<QCommandLineOption> options{lawyers, corporations, memberClass, prefecture, area, sort, start,
                                            output, encoding, continueRun, continueOld, resume, compareWith, force, help};
    const QString description =
        "Lodorin の取得をウィンドウなしで実行する。指定しない条件は bnx.ini に保存された条件を使う（文字コードを除く）。";

    Parser()
    {
        // Single-dash words are read as long options, so "-output" counts as "--output".
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions(options);
    }
};

OptionProblem Problem(const QString &message)
{
    return {message};
}

QString Choices(const QStringList &names)
{
    return "使える値: " + names.join("、");
}

// A whole number in range, or nothing.
std::optional<int> Number(const QString &text, int least, int most)
{
    // Text that is not an integer, or lies outside least..most, gives no value: "7" with 1..6
    // gives nullopt.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < least || value > most)
        return std::nullopt;
    return value;
}

} // namespace

std::variant<CollectOptions, OptionProblem> ReadCollectOptions(const QStringList &arguments,
                                                               const std::optional<Conditions> &stored,
                                                               const AreaNames &areaNames)
{
    Parser p;
    // QCommandLineParser treats the first element as the program name, so one is put in front of
    // the arguments.
    if (!p.parser.parse(QStringList{"lodorin collect"} + arguments)) {
        // Unknown options get their own message with the help hint; other parse errors use the
        // parser's own text.
        if (!p.parser.unknownOptionNames().isEmpty())
            return Problem("不明なオプションです: --" + p.parser.unknownOptionNames().join(" --")
                           + "（lodorin collect --help で使い方を表示します）");
        return Problem("オプションの指定が正しくありません: " + p.parser.errorText());
    }
    if (!p.parser.positionalArguments().isEmpty())
        return Problem("余分な引数があります: " + p.parser.positionalArguments().join(" "));
    // With no stored conditions, default-constructed Conditions stand in for every stored choice.
    const Conditions defaults = stored.value_or(Conditions{});

    CollectOptions options;
    RunRequest &request = options.request;
    if (p.parser.isSet(p.lawyers) && p.parser.isSet(p.corporations))
        return Problem("--lawyers と --corporations は同時に指定できません。");
    if (p.parser.isSet(p.lawyers) || p.parser.isSet(p.corporations))
        request.mode = p.parser.isSet(p.lawyers) ? CsvMode::Lawyer : CsvMode::Corporation;
    else
        request.mode = defaults.ctgrSel == 1 ? CsvMode::Corporation : CsvMode::Lawyer;
    // True when the chosen mode is the stored one; the stored class selection is used only then,
    // because the class lists differ by mode.
    const bool storedMode = (defaults.ctgrSel == 1) == (request.mode == CsvMode::Corporation);

    request.classNames = MemberClassNames(request.mode);
    if (p.parser.isSet(p.memberClass)) {
        for (const QString &name : p.parser.values(p.memberClass)) {
            // Names are matched after trimming, duplicates are kept once, and the indices are
            // sorted, so "--class X --class Y" giving indices 2 then 0 ends as [0, 2].
            const int index = int(request.classNames.indexOf(name.trimmed()));
            if (index < 0)
                return Problem("--class の値「" + name + "」は使えません。" + Choices(request.classNames));
            if (!request.checkedClasses.contains(index))
                request.checkedClasses.append(index);
        }
        std::sort(request.checkedClasses.begin(), request.checkedClasses.end());
    } else if (storedMode) {
        // A mode switched on the command line without --class takes no stored classes, leaves the
        // list empty and is refused just below.
        request.checkedClasses = CheckedItems(defaults.category, request.classNames.size());
    }
    if (request.checkedClasses.isEmpty())
        return Problem("会員区分が指定されていません。--class で指定してください。" + Choices(request.classNames));

    // areaNames(0) is the prefecture list; no value means the database could not be read.
    const std::optional<QStringList> prefectures = areaNames(0);
    if (!prefectures)
        return Problem(unreadableDatabase);
    // A scope of 0 means picking among prefectures, and k means the municipalities of prefecture k
    // (1-based); a stored scope past the list size falls back to 0.
    int areaScope = defaults.areaSel <= prefectures->size() ? defaults.areaSel : 0;
    if (p.parser.isSet(p.prefecture)) {
        const QString name = p.parser.value(p.prefecture).trimmed();
        // indexOf gives -1 for an unknown name, which the +1 turns into 0 and the check below
        // refuses.
        areaScope = int(prefectures->indexOf(name)) + 1;
        if (areaScope == 0)
            return Problem("--prefecture の値「" + name + "」は使えません。" + Choices(*prefectures));
    } else if (p.parser.isSet(p.area)) {
        // --area without --prefecture always chooses among prefectures, whatever scope was stored.
        areaScope = 0;
    }
    // At scope 0 the prefecture list already read is reused instead of calling the database again.
    const std::optional<QStringList> areas = areaScope == 0 ? prefectures : areaNames(areaScope);
    if (!areas)
        return Problem(unreadableDatabase);
    // A municipality choice carries its prefecture's name as the prefix.
    if (areaScope > 0)
        request.areaPrefix = prefectures->at(areaScope - 1);
    if (p.parser.isSet(p.area)) {
        for (const QString &name : p.parser.values(p.area)) {
            if (!areas->contains(name.trimmed()))
                return Problem("--area の値「" + name + "」は使えません。" + Choices(*areas));
            if (!request.checkedAreas.contains(name.trimmed()))
                request.checkedAreas.append(name.trimmed());
        }
        // In the window's order, as its list would give them.
        std::sort(request.checkedAreas.begin(), request.checkedAreas.end(),
                  [&](const QString &a, const QString &b) { return areas->indexOf(a) < areas->indexOf(b); });
    } else if (areaScope == defaults.areaSel) {
        // Stored indices are used only when the scope matches the stored one, because they index
        // that scope's list.
        for (int k : CheckedItems(defaults.area, areas->size()))
            request.checkedAreas.append(areas->at(k));
    }
    if (request.checkedAreas.isEmpty())
        return Problem("地域が指定されていません。--area で指定してください。" + Choices(*areas));

    // The stored sort is 0-based, while --sort counts from 1: --sort 3 becomes index 2.
    request.sortIndex = defaults.sort;
    if (p.parser.isSet(p.sort)) {
        const std::optional<int> sort = Number(p.parser.value(p.sort), 1, 6);
        if (!sort)
            return Problem("--sort の値「" + p.parser.value(p.sort) + "」は使えません。1〜6 の数で指定してください（"
                           + SortOrderNames().join("、") + "）。");
        request.sortIndex = *sort - 1;
    }
    if (p.parser.isSet(p.start)) {
        // Without --start, startEntry keeps the RunRequest's own value.
        const std::optional<int> start = Number(p.parser.value(p.start), 0, 999999);
        if (!start)
            return Problem("--start の値「" + p.parser.value(p.start) + "」は使えません。0〜999999 の数で指定してください。");
        request.startEntry = *start;
    }

    // With no --output, the default name comes from DefaultCsvFileName in the stored OutputFolder:
    // its last four characters are dropped, then "_", the date placeholder and ".csv" are added,
    // so each run's date gives a new file.
    options.output = p.parser.value(p.output).trimmed();
    // Each month's file of its own in the folder the user set for the timer.
    if (options.output.isEmpty() && !defaults.outputFolder.isEmpty())
        options.output = QDir(defaults.outputFolder).filePath(DefaultCsvFileName(request.mode, request.areaPrefix))
                             .chopped(4)
                         + u'_' + DatedName::placeholder + QStringLiteral(".csv");
    // There is neither --output nor a stored OutputFolder, so no destination can be chosen.
    if (options.output.isEmpty())
        return Problem("--output で保存先の CSV ファイルを指定してください。"
                       "bnx.ini の [Config] に OutputFolder=保存先のフォルダー を書けば、省略できます。");
    if (p.parser.isSet(p.encoding)) {
        // An unrecognised name gives no encoding; request.encoding is set only when --encoding is
        // given, so a continued run keeps its file's own encoding.
        options.encoding = CsvEncodingNamed(p.parser.value(p.encoding).trimmed());
        if (!options.encoding)
            return Problem("--encoding の値「" + p.parser.value(p.encoding) + "」は使えません。使える値: cp932（既定）、utf-8");
        request.encoding = *options.encoding;
    }
    options.continueOld = p.parser.isSet(p.continueOld);
    // --continue-old implies --continue.
    options.continueRun = p.parser.isSet(p.continueRun) || options.continueOld;
    options.resume = p.parser.isSet(p.resume);
    if (options.resume && options.continueRun)
        return Problem("--resume と --continue（--continue-old）は同時に指定できません。");
    options.force = p.parser.isSet(p.force);
    if (p.parser.isSet(p.compareWith)) {
        const QString earlier = p.parser.value(p.compareWith).trimmed();
        // "previous" is matched exactly, after trimming.
        if (earlier == u"previous") {
            options.compareWithPrevious = true;
            // The previous collection is found by its name: this one's with an earlier date.
            if (!DatedName::split(DatedName::filled(options.output, QDate(2000, 1, 1))))
                return Problem("--compare-with previous は、ファイル名に {date}（取得を始めた日付）を含む --output と"
                               "指定してください。前回の取得結果は、同じフォルダーにある、ファイル名の日付だけが違うファイルです。");
        } else {
            // Made absolute before the existence check, so later steps get a full path.
            options.compareWith = QFileInfo(earlier).absoluteFilePath();
            if (!QFileInfo(options.compareWith).isFile())
                return Problem("--compare-with のファイル「" + earlier + "」が見つかりません。"
                               "前回の取得結果の CSV ファイルか previous を指定してください。");
            // Checked only for an output without a placeholder, whose name is already fixed; the
            // output gets the .csv completion first, as the run does.
            if (!DatedName::hasPlaceholder(options.output) && SameFile(options.compareWith, CompleteCsvExtension(options.output)))
                return Problem("--compare-with のファイルが --output と同じです。前回の取得結果のファイルを指定してください。");
        }
    }
    return options;
}

// Builds its own Parser so the option texts shown are the ones that are parsed.
QString CollectHelp()
{
    const Parser p;
    QString text = UsageText("使い方: lodorin collect [オプション]", p.description, p.options);
    // The codes and meanings are listed in CollectExit order.
    const QList<std::pair<int, QString>> codes{
        {ExitCompleted, "最後まで取得した（該当なしも含む）"},
        {ExitFailed, "Lodorin が既に実行中か、起動できない"},
        {ExitStopped, "SIGINT か SIGTERM で止めた"},
        {ExitNoResponse, "サイトから応答がない"},
        {ExitWriteFailed, "ファイルに書き込めない"},
        {ExitChallenge, "サイトのアクセス制限確認が出た"},
        {ExitListNotFollowed, "検索結果の一覧を最後までたどれなかった"},
        {ExitPagesUnread, "最後まで進んだが、読み込めなかったページがある（--continue で読み直す）"},
        {ExitListChanged, "最後まで進んだが、一覧の件数と合わないか、中断の間に一覧が変わった（取得漏れのおそれ）"},
        {ExitAskedToWait, "サイトから長く待つよう求められた（その時刻の後に --continue で続ける）"},
        {ExitUsage, "コマンドラインに従えない（保存先がフォルダーの場合も）"},
        {ExitRecordDamaged, "この条件の取得の記録が壊れているか、記録の場所にファイルでないものがある（そのままにする）"},
        {ExitNothingToContinue, "--continue だが、この条件で中断した取得の記録がない"},
        {ExitCannotContinue, "--continue だが、中断した取得のファイルが中断した時のままでない（何も書き込まない）"},
        {ExitRecordOld, QString("--continue だが、記録が%1日以上前のもの（--continue-old で続ける）").arg(ProgressRecords::OldAfterDays)},
        {ExitOutputExists, "保存先のファイルが既にある（--force で置き換える）"},
    };
    text += "\n終了コード:\n";
    for (const auto &[code, meaning] : codes)
        text += QString("  %1  %2\n").arg(code, 2).arg(meaning);
    return text;
}
