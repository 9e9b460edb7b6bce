/*
 * A list widget of check boxes whose clickCheck signal fires only for the user's own toggles.
 * Every change made by the program sets programChange around the edit, so the itemChanged handler
 * set up in the constructor stays silent.
 */
#include "checklistbox.h"

CheckListBox::CheckListBox(QWidget *parent)
    : QListWidget(parent)
{
    // itemChanged fires for every check state that is set, including those set in setItems and
    // setChecked.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!programChange)
            emit clickCheck(row(item));
    });
}

void CheckListBox::setItems(const QStringList &texts)
{
    programChange = true;
    // Turning updates off means the list repaints once, not once per item.
    setUpdatesEnabled(false);
    clear();
    for (const QString &text : texts) {
        auto *item = new QListWidgetItem(text, this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    setUpdatesEnabled(true);
    programChange = false;
}

bool CheckListBox::isChecked(int row) const
{
    // row must be in range.
    return item(row)->checkState() == Qt::Checked;
}

void CheckListBox::setChecked(int row, bool checked)
{
    programChange = true;
    item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    programChange = false;
}

void CheckListBox::setAllChecked(bool checked)
{
    for (int i = 0; i < count(); ++i)
        setChecked(i, checked);
}

bool CheckListBox::allChecked() const
{
    // An empty list counts as all checked, because the loop never runs.
    for (int i = 0; i < count(); ++i) {
        if (!isChecked(i))
            return false;
    }
    return true;
}

QString CheckListBox::flags() const
{
    QString text;
    for (int i = 0; i < count(); ++i)
        text += isChecked(i) ? u'1' : u'0';
    return text;
}

void CheckListBox::selectRow(int row)
{
    // A row out of range is ignored.
    if (row >= 0 && row < count())
        setCurrentRow(row);
}
