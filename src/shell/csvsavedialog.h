#pragma once

#include "extraction/csvoutput.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

// The file types the save dialog offers for the output file: "CSVファイル (*.csv)"
// (code page 932, the default) and "CSVファイル UTF-8 (*.csv)".
inline QString CsvFileType(CsvEncoding encoding)
{
    return encoding == CsvEncoding::Utf8 ? QStringLiteral("CSVファイル UTF-8 (*.csv)")
                                         : QStringLiteral("CSVファイル (*.csv)");
}

inline CsvEncoding CsvFileTypeEncoding(const QString &filter)
{
    return filter == CsvFileType(CsvEncoding::Utf8) ? CsvEncoding::Utf8 : CsvEncoding::CodePage932;
}

// A save dialog whose accepted name always ends in ".csv", completed by the
// rule the run applies, so its question before replacing a file is asked about
// the file written. (A default suffix would not do: Qt adds it only to names
// without a dot, and "2024.04" would still lose "2024.04.csv" unasked.)
class CsvSaveDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        auto *nameEdit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString chosen = selectedFiles().value(0);
        if (nameEdit && !chosen.isEmpty() && !QFileInfo(chosen).isDir())
            nameEdit->setText(CompleteCsvExtension(nameEdit->text()));
        QFileDialog::accept();
    }
};
