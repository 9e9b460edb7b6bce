/*
 * Runs "lodorin compare": parses the options and exactly two positional CSV files, requires
 * --output and completes its extension, then passes everything to CompareFiles with the program's
 * progress-record location and --force. A failure prints its message and maps its kind to a
 * CompareExit. Success prints the notes and then a one-line summary. CompareHelp builds the same
 * Parser for its usage text.
 */
#include "comparecommand.h"
#include "commandoutput.h"

#include "changes/comparefiles.h"
#include "changes/messagetext.h"
#include "extraction/csvoutput.h"
#include "run/conditionsfile.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace {

// The positional arguments are registered too, so the parser knows them and the help lists them.
struct Parser
{
    QCommandLineParser parser;
    const QCommandLineOption output{"output", "変更一覧を保存する CSV ファイル（必須）。名前が .csv で終わらなければ .csv を付ける。",
                                    "FILE"};
    const QCommandLineOption force{"force", "保存先のファイルが既にあれば置き換える"
                                            "（中断した取得のファイルは置き換えない）。"};
    const QCommandLineOption help{"help", "この説明を表示する。"};

    const QList<QCommandLineOption> options{output, force, help};
    const QList<std::pair<QString, QString>> arguments{{"EARLIER", "前に取得した CSV ファイル。"},
                                                       {"LATER", "後で取得した CSV ファイル。"}};
    const QString description = "Lodorin で取得した2つの CSV ファイル（弁護士どうし、または法人どうし）を比べ、"
                                "新規・抹消・変更の一覧を CSV ファイルに保存する。\n"
                                "弁護士は登録番号で、法人の事務所は届出番号・事務所区分・事務所名で突き合わせる。\n"
                                "ファイルは CP932 でも UTF-8（BOM 付き、または表計算ソフトで保存し直した BOM なし）でもよい。"
                                "変更一覧は後のファイルと同じ文字コード（UTF-8 なら BOM 付き）と改行で書き、1行目は見出し行。\n"
                                "終了コード: 0 保存した、8 保存できない、64 コマンドラインの誤り、65 比較できないファイル、"
                                "73 保存先が既にある（--force で置き換える）か、保存先が中断した取得のファイル（置き換えない）。";

    Parser()
    {
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions(options);
        for (const auto &[name, meaning] : arguments)
            parser.addPositionalArgument(name, meaning);
    }
};

// Each command-line fault prints one line ending in the help hint and exits with CompareUsage.
int Usage(const QString &message)
{
    PrintLine(message + "（lodorin compare --help で使い方を表示します）");
    return CompareUsage;
}

// An output among the inputs or a folder is a command line that cannot be
// followed; an output taken is refused as collect refuses it.
CompareExit ExitOf(CompareFailure::Kind kind)
{
    switch (kind) {
    case CompareFailure::Kind::OutputIsInput:
    case CompareFailure::Kind::OutputIsFolder:
        return CompareUsage;
    case CompareFailure::Kind::OutputExists:
    case CompareFailure::Kind::OutputOfInterruptedRun:
        return CompareOutputExists;
    case CompareFailure::Kind::WriteFailed:
        return CompareWriteFailed;
    case CompareFailure::Kind::BadInput:
        break;
    }
    // BadInput, and any kind not named in the switch, exits with CompareBadInput.
    return CompareBadInput;
}

} // namespace

int RunCompareCommand(const QStringList &arguments, const QString &programFolder)
{
    Parser p;
    // The program name is put in front because the parser takes the first element as it.
    if (!p.parser.parse(QStringList{"lodorin compare"} + arguments)) {
        if (!p.parser.unknownOptionNames().isEmpty())
            return Usage("不明なオプションです: --" + p.parser.unknownOptionNames().join(" --"));
        return Usage("オプションの指定が正しくありません: " + p.parser.errorText());
    }
    // Help is checked before the file count, so "--help" alone prints the usage instead of a
    // missing-file error.
    if (p.parser.isSet(p.help)) {
        PrintHelp(CompareHelp());
        return CompareWritten;
    }
    const QStringList files = p.parser.positionalArguments();
    if (files.size() < 2)
        return Usage("比較する2つの CSV ファイル（前に取得したもの、後で取得したもの）を指定してください。");
    if (files.size() > 2)
        return Usage("余分な引数があります: " + files.mid(2).join(" "));
    // A path ending in "/" or naming an existing folder is left as given, so CompareFiles can
    // refuse it as a folder; any other path gets .csv completed.
    QString output = p.parser.value(p.output).trimmed();
    if (output.isEmpty())
        return Usage("--output で変更一覧の保存先の CSV ファイルを指定してください。");
    // As collect completes its file's name; a folder stays one, for the comparison to refuse by name.
    if (!output.endsWith(u'/') && !QFileInfo(output).isDir())
        output = CompleteCsvExtension(output);

    // The progress-record location lets CompareFiles recognise the file of an interrupted run,
    // which --force does not replace.
    const CompareResult result = CompareFiles({files[0], files[1], output,
                                               ConditionsFiles::of(programFolder).progressRecords(),
                                               p.parser.isSet(p.force)});
    if (const auto *failure = std::get_if<CompareFailure>(&result)) {
        PrintLine(failure->message);
        return ExitOf(failure->kind);
    }
    const CompareSuccess &success = std::get<CompareSuccess>(result);
    // Notes go on lines of their own before the final summary line.
    for (const QString &note : success.notes)
        PrintLine(note);
    PrintLine(Say(QStringLiteral("完了: %1, %2"), success.counts(), success.output));
    return CompareWritten;
}

QString CompareHelp()
{
    const Parser p;
    // Unlike collect's help, this passes the positional arguments so EARLIER and LATER get their
    // own section.
    return UsageText("使い方: lodorin compare [オプション] EARLIER LATER --output CHANGES", p.description, p.options, p.arguments);
}
