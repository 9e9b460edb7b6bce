#include "extraction/csvoutput.h"

#include "extraction/texthelpers.h"

#include <QFileInfo>
#include <QIODevice>

#include <unistd.h>

QStringList CsvHeader(CsvMode mode)
{
    if (mode == CsvMode::Lawyer) {
        return {QStringLiteral("登録番号"), QStringLiteral("会員区分"), QStringLiteral("弁護士会"),
                QStringLiteral("氏名かな"), QStringLiteral("氏名"), QStringLiteral("性別"),
                QStringLiteral("原資格国の国名"), QStringLiteral("事務所名"), QStringLiteral("郵便番号"),
                QStringLiteral("住所"), QStringLiteral("電話番号"), QStringLiteral("FAX番号"),
                QStringLiteral("更新日"), QStringLiteral("詳細ページURL")};
    }
    return {QStringLiteral("届出番号"), QStringLiteral("法人名"), QStringLiteral("法人種類"),
            QStringLiteral("法人の弁護士会"), QStringLiteral("事務所区分"), QStringLiteral("事務所名"),
            QStringLiteral("郵便番号"), QStringLiteral("住所"), QStringLiteral("電話番号"),
            QStringLiteral("FAX番号"), QStringLiteral("詳細ページURL")};
}

qint64 CsvHeaderSize(CsvMode mode)
{
    return EncodeCodePage932(CsvLine(CsvHeader(mode))).size() + 2;
}

QString CsvLine(const QStringList &values)
{
    QString line;
    for (const QString &value : values) {
        if (!line.isEmpty())
            line.append(u',');
        line.append(u'"');
        line.append(QString(value).replace(u'"', QStringLiteral("\"\"")));
        line.append(u'"');
    }
    return line;
}

bool WriteCsvLine(QIODevice &device, const QString &line)
{
    const QByteArray bytes = EncodeCodePage932(line) + "\r\n";
    return device.write(bytes) == bytes.size();
}

QString DefaultCsvFileName(CsvMode mode, const QString &areaItemText)
{
    const QString name = mode == CsvMode::Lawyer ? QStringLiteral("弁護士リスト.csv") : QStringLiteral("弁護士法人リスト.csv");
    if (areaItemText.isEmpty())
        return name;
    return Trim(areaItemText) + u'_' + name;
}

QString CompleteCsvExtension(const QString &path)
{
    const QString lastComponent = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = lastComponent.lastIndexOf(u'.');
    if (dot >= 0 && QStringView(lastComponent).mid(dot).compare(u".csv", Qt::CaseInsensitive) == 0)
        return path;
    return path + QStringLiteral(".csv");
}

CsvWriter::CsvWriter(QIODevice *device)
    : device(device)
{
}

bool CsvWriter::writeRow(const QStringList &values)
{
    if (WriteCsvLine(*device, CsvLine(values)))
        return true;
    error = device->errorString();
    return false;
}

QString CsvWriter::errorString() const
{
    return error;
}

CsvFile::OpenResult CsvFile::open(const QString &path, CsvMode mode)
{
    close();
    dataRows = 0;
    error.clear();
    const QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink()) {
        QFile old(path);
        if (!old.remove()) {
            error = old.errorString();
            return OpenResult::DeleteFailed;
        }
    }
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = file.errorString();
        return OpenResult::CreateFailed;
    }
    if (!writeRow(CsvHeader(mode))) {
        file.close();
        QFile::remove(path);
        return OpenResult::CreateFailed;
    }
    dataRows = 0; // the header is no data line
    return OpenResult::Opened;
}

bool CsvFile::openToContinue(const QString &path, qint64 length)
{
    close();
    dataRows = 0;
    error.clear();
    const QFileInfo existing(path);
    if (!existing.isFile() || existing.size() < length || !QFile::resize(path, length))
        return false;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        error = file.errorString();
        return false;
    }
    // The lines kept, the header apart: counted once, then by every line written.
    file.seek(0);
    while (!file.atEnd())
        dataRows += file.read(1 << 20).count('\n');
    dataRows = qMax<qint64>(0, dataRows - 1);
    return true;
}

bool CsvFile::writeRow(const QStringList &values)
{
    if (!file.isOpen())
        return false;
    const qint64 end = file.size();
    if (writer.writeRow(values) && file.flush()) {
        ++dataRows;
        return true;
    }
    error = writer.errorString().isEmpty() ? file.errorString() : writer.errorString();
    // A line only partly on disk would be a broken line: the file keeps its whole lines only.
    file.close();
    QFile::resize(file.fileName(), end);
    return false;
}

bool CsvFile::close()
{
    if (!file.isOpen())
        return true;
    const bool flushed = file.flush();
    if (!flushed || file.error() != QFileDevice::NoError)
        error = file.errorString();
    file.close();
    return error.isEmpty();
}

bool CsvFile::isOpen() const
{
    return file.isOpen();
}

qint64 CsvFile::size() const
{
    return file.isOpen() ? file.size() : 0;
}

void CsvFile::sync()
{
    if (file.isOpen() && file.flush())
        ::fdatasync(file.handle());
}
