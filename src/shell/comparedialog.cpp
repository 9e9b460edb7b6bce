/*
 * A fixed-size dialog that gathers three paths: the earlier collection, the later collection and
 * the change list's output. Its browse buttons open Qt's own file dialogs. The output field
 * follows a name offered from the later file until the user types or chooses another.
 * compareChosen checks that the fields are filled, completes the ".csv" extension, runs
 * CompareFiles under a busy cursor, and on an OutputExists refusal asks once and retries with
 * replace. offered and confirmed record which output name came from the offer and which one the
 * save dialog has already confirmed.
 */
#include "comparedialog.h"

#include "changes/collectionchanges.h"
#include "changes/messagetext.h"
#include "extraction/csvoutput.h"
#include "shell/csvsavedialog.h"
#include "shell/userdialogs.h"
#include "shell/windowlook.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString csvFilter = QStringLiteral("CSVファイル (*.csv)");

// Qt's own dialog, as the run's save dialog: in Japanese whatever the desktop's language.
void setUpCsvDialog(QFileDialog &dialog, QFileDialog::AcceptMode mode)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    // Opening needs an existing file; saving may name a new one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilter(csvFilter);
    fitOwnersScreen(&dialog);
}

QString chosenFile(QFileDialog &dialog)
{
    // A cancel or an empty selection gives an empty string, which every caller treats as leaving
    // its field as it is.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

CompareDialog::CompareDialog(UserDialogs &dialogs, const ProgressRecords &interruptedRuns,
                         std::function<void(const QString &)> openFile, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , dialogs(dialogs)
    , interruptedRuns(interruptedRuns)
    , openFile(std::move(openFile))
{
    setWindowTitle("取得結果の比較");
    setFixedSize(440, 191);
    setFont(windowFont(12));
    setModal(true);
    createControls();
}

void CompareDialog::createControls()
{
    // The "&A", "&B" and "&S" in the labels set Alt shortcuts, and the setBuddy calls below send
    // each one to its field.
    auto *earlierLabel = place(new QLabel("前回の取得結果(&A)", this), "lblEarlier", 8, 10, 332, 14);
    earlierField = place(new QLineEdit(this), "edtEarlier", 8, 26, 332, 21);
    auto *earlierButton = place(new QPushButton("参照...", this), "btnEarlier", 344, 25, 88, 23);
    auto *laterLabel = place(new QLabel("今回の取得結果(&B)", this), "lblLater", 8, 56, 332, 14);
    laterField = place(new QLineEdit(this), "edtLater", 8, 72, 332, 21);
    auto *laterButton = place(new QPushButton("参照...", this), "btnLater", 344, 71, 88, 23);
    auto *outputLabel = place(new QLabel("変更一覧の保存先(&S)", this), "lblOutput", 8, 102, 332, 14);
    outputField = place(new QLineEdit(this), "edtOutput", 8, 118, 332, 21);
    auto *outputButton = place(new QPushButton("参照...", this), "btnOutput", 344, 117, 88, 23);
    auto *compareButton = place(new QPushButton("比較 (&R)", this), "btnCompare", 236, 152, 96, 31);
    auto *cancelButton = place(new QPushButton("キャンセル (&C)", this), "btnCancel", 336, 152, 96, 31);
    // Default, so Enter in any field starts the comparison.
    compareButton->setDefault(true);
    earlierLabel->setBuddy(earlierField);
    laterLabel->setBuddy(laterField);
    outputLabel->setBuddy(outputField);

    connect(earlierButton, &QPushButton::clicked, this, &CompareDialog::browseEarlier);
    connect(laterButton, &QPushButton::clicked, this, &CompareDialog::browseLater);
    connect(outputButton, &QPushButton::clicked, this, &CompareDialog::browseOutput);
    connect(compareButton, &QPushButton::clicked, this, &CompareDialog::compareChosen);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged fires for typing and for browseLater's setText alike, so both paths update the
    // offer.
    connect(laterField, &QLineEdit::textChanged, this, &CompareDialog::laterChanged);
}

QString CompareDialog::offeredOutput(const QString &later)
{
    return ChangeListBeside(later);
}

// The offer follows the later file for as long as the user has not chosen another name.
void CompareDialog::laterChanged()
{
    // An empty output, or one still equal to the last offer, is replaced; anything else the user
    // wrote stays. Clearing the field makes it follow the later file again.
    if (!outputField->text().isEmpty() && outputField->text() != offered)
        return;
    offered = offeredOutput(laterField->text().trimmed());
    outputField->setText(offered);
}

QString CompareDialog::chooseInput(QLineEdit *field, const QString &caption)
{
    QFileDialog dialog(this, caption);
    setUpCsvDialog(dialog, QFileDialog::AcceptOpen);
    const QString current = field->text().trimmed();
    // The other input is chosen by comparing the field pointer.
    const QString other = (field == earlierField ? laterField : earlierField)->text().trimmed();
    // Both collections usually lie in one folder.
    if (!current.isEmpty())
        dialog.selectFile(current);
    else if (!other.isEmpty())
        dialog.setDirectory(QFileInfo(other).absolutePath());
    return chosenFile(dialog);
}

void CompareDialog::browseEarlier()
{
    if (const QString path = chooseInput(earlierField, "前回の取得結果のファイルを指定してください"); !path.isEmpty())
        earlierField->setText(path);
}

void CompareDialog::browseLater()
{
    if (const QString path = chooseInput(laterField, "今回の取得結果のファイルを指定してください"); !path.isEmpty())
        laterField->setText(path);
}

void CompareDialog::browseOutput()
{
    CsvSaveDialog dialog(this, "変更一覧の保存先を指定してください");
    setUpCsvDialog(dialog, QFileDialog::AcceptSave);
    if (const QString current = outputField->text().trimmed(); !current.isEmpty())
        dialog.selectFile(current);
    const QString path = chosenFile(dialog);
    if (path.isEmpty())
        return;
    // The user's own choice, already asked about replacing: no offer replaces it, no second question.
    offered.clear();
    // compareChosen passes replace only for this exact path, so a name typed later gets its own
    // question.
    confirmed = path;
    outputField->setText(path);
}

CompareResult CompareDialog::compare(const CompareRequest &request)
{
    // Restored however the comparison ends: an exception is reported and the program goes on.
    struct BusyCursor
    {
        BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
        ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    } busy;
    return CompareFiles(request);
}

void CompareDialog::compareChosen()
{
    // The order of this table is the order of the checks: the first empty field gets the message
    // and the focus.
    const struct
    {
        QLineEdit *field;
        const char *missing;
    } fields[] = {
        {earlierField, "前回の取得結果のファイルを指定してください。"},
        {laterField, "今回の取得結果のファイルを指定してください。"},
        {outputField, "変更一覧の保存先を指定してください。"},
    };
    for (const auto &[field, missing] : fields) {
        if (field->text().trimmed().isEmpty()) {
            dialogs.tell(missing, "Error");
            field->setFocus();
            return;
        }
    }
    const QString earlier = earlierField->text().trimmed();
    const QString later = laterField->text().trimmed();
    // The rule of the save dialog holds for a typed name too.
    const QString output = CompleteCsvExtension(outputField->text().trimmed());
    // The comparison is against the untrimmed text, so trimming alone also rewrites the field.
    // offered follows the rewrite, so the completed name still counts as the offer.
    if (output != outputField->text()) {
        const bool wasOffered = outputField->text() == offered;
        outputField->setText(output);
        if (wasOffered)
            offered = output;
    }
    // The save dialog has asked about replacing the file it gave.
    CompareRequest request{earlier, later, output, interruptedRuns, output == confirmed};
    CompareResult result = compare(request);
    // Refused before either file is read and after the refusals no answer
    // would lift: the question comes at once, and only when Yes would compare.
    if (const auto *failure = std::get_if<CompareFailure>(&result);
        failure && failure->kind == CompareFailure::Kind::OutputExists) {
        // Answering No leaves the dialog open with its choices as they are.
        if (!dialogs.ask(Say(QStringLiteral("%1 は既に存在します。\n置き換えますか？"), QFileInfo(output).fileName()),
                         windowTitle(), true))
            return;
        // Only this retry carries replace, and it is sent only after a Yes.
        request.replace = true;
        result = compare(request);
    }
    if (const auto *failure = std::get_if<CompareFailure>(&result)) {
        // The choices stay, for the user to correct the one the message names.
        dialogs.tell(failure->message, "Error");
        return;
    }
    const CompareSuccess &success = std::get<CompareSuccess>(result);
    QStringList lines{QStringLiteral("取得結果の比較が完了しました。"), success.counts()};
    lines += success.notes;
    lines << QStringLiteral("変更一覧を開きますか？");
    // The dialog closes before the question, so a No still ends the comparison with the change
    // list saved.
    accept();
    if (dialogs.ask(lines.join(u'\n'), "処理確認", true))
        openFile(success.output);
}
