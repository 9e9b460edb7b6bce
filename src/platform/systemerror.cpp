/*
 * Turns system error codes and Qt file errors into Japanese text for the user. SystemErrorText
 * looks the code up in a fixed table and otherwise names the number. FileErrorText recovers the
 * code from a QFileDevice by comparing its message with qt_error_string for each code, then passes
 * that code to SystemErrorText.
 */
#include "platform/systemerror.h"

#include <QFileDevice>

#include <cerrno>
#include <iterator>

namespace {

struct Known
{
    int code;
    const char *text;
};

constexpr Known known[] = {
    {ENOSPC, "ディスクの空きがありません"},
    {EDQUOT, "ディスクの使用量の上限（クォータ）に達しました"},
    {EFBIG, "ファイルが大きすぎて書き込めません"},
    {EACCES, "アクセスする権限がありません"},
    {EPERM, "その操作は許可されていません"},
    {EROFS, "読み取り専用の場所です"},
    {ENAMETOOLONG, "ファイル名が長すぎます"},
    {EIO, "ディスクの読み書きでエラーが起きました（入出力エラー）"},
    {ENOENT, "ファイルかフォルダーがありません"},
    {ENOTDIR, "途中にフォルダーでないものがあります"},
    {EISDIR, "フォルダーです"},
    {EEXIST, "既にあります"},
    {ELOOP, "シンボリックリンクです"},
    {EBUSY, "使用中です"},
    {ETXTBSY, "使用中です"},
    {EMFILE, "開いているファイルが多すぎます"},
    {ENFILE, "開いているファイルが多すぎます"},
    {ENOMEM, "メモリーが足りません"},
    {EXDEV, "別のディスクへは移せません"},
    {ESTALE, "ネットワーク上のファイルが見つからなくなりました"},
};

} // namespace

QString SystemErrorText(int code)
{
    for (const Known &entry : known)
        if (entry.code == code)
            return QString::fromUtf8(entry.text);
    // A code missing from the table, such as 999, comes back as a generic text that includes the
    // number.
    return QStringLiteral("システムのエラー（番号 %1）").arg(code);
}

QString FileErrorText(const QFileDevice &file)
{
    const QString said = file.errorString();
    if (file.error() != QFileDevice::NoError && !said.isEmpty()) {
        // Codes 1 to 199 are tried in turn. A message that matches none of them, or a device with
        // no error, falls through to the generic text below.
        for (int code = 1; code < 200; ++code)
            if (said == qt_error_string(code))
                return SystemErrorText(code);
    }
    // Qt's own words for what is no system error, English: not shown.
    return QStringLiteral("ファイルを読み書きできませんでした");
}
