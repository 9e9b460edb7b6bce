#pragma once

#include "extraction/csvoutput.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QStringList>

#include <utility>

// The file types the save dialog offers for the output file, in its order:
// code page 932 (the default) and UTF-8.
inline const QList<std::pair<CsvEncoding, QString>> &CsvFileTypes()
{
    static const QList<std::pair<CsvEncoding, QString>> types{
        {CsvEncoding::CodePage932, QStringLiteral("CSVファイル (*.csv)")},
        {CsvEncoding::Utf8, QStringLiteral("CSVファイル UTF-8 (*.csv)")},
    };
    return types;
}

// The dialog's name filters, one for each file type.
inline QStringList CsvFileTypeFilters()
{
    QStringList filters;
    for (const auto &type : CsvFileTypes())
        filters << type.second;
    return filters;
}

inline QString CsvFileType(CsvEncoding encoding)
{
    for (const auto &type : CsvFileTypes()) {
        if (type.first == encoding)
            return type.second;
    }
    return CsvFileTypes().constFirst().second;
}

// The encoding of the filter the dialog reports chosen, looked up in the
// table the filters came from, so a caption reworded there still maps.
inline CsvEncoding CsvFileTypeEncoding(const QString &filter)
{
    static const QMap<QString, CsvEncoding> encodings = [] {
        QMap<QString, CsvEncoding> byFilter;
        for (const auto &type : CsvFileTypes())
            byFilter.insert(type.second, type.first);
        return byFilter;
    }();
    return encodings.value(filter, CsvFileTypes().constFirst().first);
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
