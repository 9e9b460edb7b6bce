#pragma once

#include <QListWidget>

// A list of check boxes. clickCheck reports only the user's own toggles,
// never the program's, so handlers can keep an "all" box in step.
class CheckListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit CheckListBox(QWidget *parent = nullptr);

    void setItems(const QStringList &texts); // all unchecked
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);
    bool allChecked() const;                 // also when empty
    QString flags() const;                   // "1"/"0" per item
    void selectRow(int row);

signals:
    void clickCheck(int row);

private:
    bool programChange = false;
};
