/*
 * Builds the run's condition controls as children of the window it is given, and moves values
 * between those controls and the stored Conditions or a RunRequest. createControls makes and wires
 * every control, filling the class list from the category and the area list from the area
 * database. The two make...Column methods then give layouts for the window to place. apply and
 * reset write the controls, while conditions and request read them back. shownCategory records
 * which category the class list holds, and a failed area read in fillAreaList emits
 * areasUnreadable.
 */
#include "conditionspanel.h"

#include "checklistbox.h"
#include "windowlook.h"
#include "extraction/texthelpers.h"
#include "run/acquisitionrun.h"
#include "run/choices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The "all" box follows the items without its own change spreading back to them.
void followItems(QCheckBox *box, const CheckListBox *list)
{
    const bool all = list->allChecked();
    if (box->isChecked() != all) {
        // Without the blocker, toggled would reach applyAll, which would also move the keyboard
        // focus to the list in the middle of a click on an item.
        const QSignalBlocker blocker(box);
        box->setChecked(all);
    }
}

// The "all" box checks or clears every item, and the keyboard goes to the list.
void applyAll(const QCheckBox *box, CheckListBox *list)
{
    list->setAllChecked(box->isChecked());
    // An empty list does not take the focus, so it stays on the box.
    if (list->count() > 0)
        list->setFocus();
}

// Applies a flag text to a list; the "all" box is checked when every item was.
void applyFlags(const QString &flags, CheckListBox *list, QCheckBox *all)
{
    // Items named by the flags are checked, and nothing is cleared here, so items checked before
    // stay checked.
    const QList<int> checked = CheckedItems(flags, list->count());
    for (int k : checked)
        list->setChecked(k, true);
    // Counts are compared, so an empty list with no flags also checks the box. Checking it fires
    // toggled, and applyAll then checks every item and moves focus to the list.
    if (checked.size() == list->count())
        all->setChecked(true);
    // The first checked row is selected, or row 0 when none is checked. For example, with items 2
    // and 4 checked, row 2 is selected.
    int first = 0;
    while (first < list->count() && !list->isChecked(first))
        ++first;
    list->selectRow(first < list->count() ? first : 0);
}

} // namespace

// The panel is owned by the window as its QObject parent. areaDb is ready before the body runs,
// which createControls needs.
ConditionsPanel::ConditionsPanel(const QString &programFolder, QWidget *window)
    : QObject(window)
    , areaDb(AreaDatabase::besideProgram(programFolder))
{
    createControls(window);
}

void ConditionsPanel::createControls(QWidget *window)
{
    clear = named(new QPushButton("クリア (&C)", window), "btnClear", QSize(82, 31));

    allClasses = named(new QCheckBox(window), "chkCtgr", QSize(17, 17));
    category = named(new QComboBox(window), "cmbCtgr", QSize(138, 20));
    category->addItems({"弁護士情報の取得", "法人情報の取得"});

    classes = named(new CheckListBox(window), "clstCtgr");
    classes->setFixedWidth(165);
    classes->setFont(windowFont(13));
    // The class list starts on the lawyer classes, matching category index 0 and shownCategory's
    // starting value of 0.
    classes->setItems(MemberClassNames(CsvMode::Lawyer));

    sortGroup = named(new QGroupBox(" 出力順序 ", window), "grp01", QSize(165, 139));
    // There are six buttons, 19 pixels apart from y 18, so the sixth sits at y 113 inside the
    // 139-pixel group.
    for (int n = 0; n < 6; ++n) {
        sortOrders[n] = named(new QRadioButton(SortOrderNames().at(n), sortGroup), QStringLiteral("rdSort%1").arg(n + 1));
        sortOrders[n]->setGeometry(12, 18 + 19 * n, 135, 17);
    }
    // The first order is the starting choice, and reset checks it again.
    sortOrders[0]->setChecked(true);

    allAreas = named(new QCheckBox("地域選択 : ", window), "chkArea", QSize(77, 17));
    areaScope = named(new QComboBox(window), "cmbArea");
    areaScope->setMinimumWidth(113);
    areaScope->setFixedHeight(20);
    areaScope->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The area database is the one source of the prefectures; one that cannot
    // be read is told of once the window is shown.
    const QStringList prefectures = areaDb.areaNames(0).value_or(QStringList());
    // The whole-country entry takes index 0, so each prefecture's index is one past its place in
    // prefectures. fillAreaList passes the combo index straight to areaNames, where 0 again gives
    // the prefectures.
    areaScope->addItem("（全都道府県）");
    areaScope->addItems(prefectures);
    areaScope->setMaxVisibleItems(30);

    areas = named(new CheckListBox(window), "clstArea");
    areas->setMinimumWidth(200);
    areas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    areas->setFont(windowFont(13));
    // At start the area list shows the prefectures, as it does for scope 0.
    areas->setItems(prefectures);
    // On a low screen the lists give way down to a row each.
    for (CheckListBox *list : {classes, areas})
        list->setMinimumHeight(list->sizeHintForRow(0) + 2 * list->frameWidth());

    startGroup = named(new QGroupBox(" 開始位置の指定 ", window), "grp02", QSize(165, 47));
    startPositionLabel = named(new QLabel("件目付近から", startGroup), "lblCount");
    startPositionLabel->setGeometry(87, 22, 70, 12);
    fromStartPosition = named(new QCheckBox(startGroup), "chkCount");
    fromStartPosition->setGeometry(12, 20, 17, 17);
    startPosition = named(new QLineEdit(startGroup), "edtCount");
    startPosition->setGeometry(31, 18, 50, 20);
    startPosition->setAlignment(Qt::AlignRight);
    startPosition->setMaxLength(6);
    // The pattern allows an empty field. request reads empty text as 0 through toInt.
    startPosition->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), startPosition));
    startPosition->setInputMethodHints(Qt::ImhDigitsOnly);
    // The field stays off until fromStartPosition is checked; startPositionToggled and setEnabled
    // follow that box.
    startPosition->setEnabled(false);
    // The window's menu here too, where the Menu key is pressed as anywhere else.
    startPosition->setContextMenuPolicy(Qt::NoContextMenu);
    startPositionLabel->setEnabled(false);

    // A combo box keeps a context menu event for itself, opening nothing:
    // the window's menu opens here too.
    for (QComboBox *box : {category, areaScope})
        box->setContextMenuPolicy(Qt::NoContextMenu);

    // The chain runs through every control and ends at areas, which lastInTabOrder reports.
    QWidget::setTabOrder(allClasses, category);
    QWidget::setTabOrder(category, classes);
    QWidget::setTabOrder(classes, sortOrders[0]);
    for (int n = 1; n < 6; ++n)
        QWidget::setTabOrder(sortOrders[n - 1], sortOrders[n]);
    QWidget::setTabOrder(sortOrders[5], fromStartPosition);
    QWidget::setTabOrder(fromStartPosition, startPosition);
    QWidget::setTabOrder(startPosition, allAreas);
    QWidget::setTabOrder(allAreas, areaScope);
    QWidget::setTabOrder(areaScope, areas);

    // activated is emitted only for a choice made by the user, not for setCurrentIndex. That is
    // why reset and apply call the fill methods themselves.
    connect(category, &QComboBox::activated, this, &ConditionsPanel::categoryChosen);
    connect(areaScope, &QComboBox::activated, this, &ConditionsPanel::areaScopeChosen);
    // toggled also fires when code calls setChecked, so reset, apply and fillClassList check or
    // clear the lists through these connections.
    connect(allClasses, &QCheckBox::toggled, this, [this] { applyAll(allClasses, classes); });
    connect(allAreas, &QCheckBox::toggled, this, [this] { applyAll(allAreas, areas); });
    connect(classes, &CheckListBox::clickCheck, this, [this] { followItems(allClasses, classes); });
    connect(areas, &CheckListBox::clickCheck, this, [this] { followItems(allAreas, areas); });
    connect(fromStartPosition, &QCheckBox::toggled, this, &ConditionsPanel::startPositionToggled);
}

QLayout *ConditionsPanel::makeClassColumn()
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addLayout(controlRow({{allClasses, 6, 2}, {category, 4}}));
    column->addSpacing(4);
    // The list takes the height the column grows by.
    column->addWidget(classes, 1);
    column->addSpacing(8);
    column->addWidget(sortGroup);
    column->addSpacing(7);
    column->addWidget(startGroup);
    return column;
}

QLayout *ConditionsPanel::makeAreaColumn()
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addLayout(controlRow({{allAreas, 6, 2}, {areaScope, 4}}));
    column->addSpacing(4);
    column->addWidget(areas, 1);
    return column;
}

QWidget *ConditionsPanel::lastInTabOrder() const
{
    return areas;
}

bool ConditionsPanel::areasReadable()
{
    // The database must exist and give the prefectures; an empty optional counts as unreadable.
    return areaDb.exists() && areaDb.areaNames(0);
}

void ConditionsPanel::fillClassList()
{
    // This clears the box before the items are replaced. If the box was checked, applyAll clears
    // the old list first.
    allClasses->setChecked(false);
    classes->setItems(MemberClassNames(category->currentIndex() == 1 ? CsvMode::Corporation : CsvMode::Lawyer));
    classes->selectRow(0);
    // Recorded so that categoryChosen refills only on a real change.
    shownCategory = category->currentIndex();
}

void ConditionsPanel::fillAreaList()
{
    // Emptied first: a database that cannot be read leaves the list empty.
    areas->clear();
    const std::optional<QStringList> names = areaDb.areaNames(areaScope->currentIndex());
    if (!names) {
        // The signal is sent and the list is left empty, with no items set.
        emit areasUnreadable();
        return;
    }
    areas->setItems(*names);
}

void ConditionsPanel::categoryChosen()
{
    // Choosing the category already shown keeps its checks.
    if (category->currentIndex() != shownCategory)
        fillClassList();
}

void ConditionsPanel::areaScopeChosen()
{
    // Any activation refills the list, even the same scope, so earlier checks are lost.
    fillAreaList();
    allAreas->setChecked(false);
    if (areas->count() > 0) {
        areas->selectRow(0);
        areas->setFocus();
    }
}

void ConditionsPanel::startPositionToggled()
{
    const bool on = fromStartPosition->isChecked();
    startPosition->setEnabled(on);
    startPositionLabel->setEnabled(on);
}

void ConditionsPanel::reset()
{
    allClasses->setChecked(false);
    allAreas->setChecked(false);
    sortOrders[0]->setChecked(true);
    // While a run has disabled the check box, the start position is left as it is.
    if (fromStartPosition->isEnabled()) {
        fromStartPosition->setChecked(false);
        startPosition->clear();
    }
    // setCurrentIndex does not emit activated, so the list is refilled here.
    if (category->currentIndex() != 0) {
        category->setCurrentIndex(0);
        fillClassList();
    }
    if (areaScope->currentIndex() != 0) {
        areaScope->setCurrentIndex(0);
        fillAreaList();
    }
    // Checks are cleared directly as well, because an "all" box that was already clear fired no
    // toggled above.
    areas->setAllChecked(false);
    classes->setAllChecked(false);
    areas->selectRow(0);
    classes->selectRow(0);
}

void ConditionsPanel::setEnabled(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *>{areaScope, category, allAreas, allClasses, areas, classes})
        control->setEnabled(enabled);
    for (QRadioButton *button : sortOrders)
        button->setEnabled(enabled);
    fromStartPosition->setEnabled(enabled);
    // The field and its label are on only when the panel is enabled and the start box is checked.
    startPosition->setEnabled(enabled && fromStartPosition->isChecked());
    startPositionLabel->setEnabled(enabled && fromStartPosition->isChecked());
    clear->setEnabled(enabled);
}

int ConditionsPanel::checkedSort() const
{
    for (int n = 0; n < 6; ++n) {
        if (sortOrders[n]->isChecked())
            return n;
    }
    // -1 means no button is checked. conditions stores it as 0, and request passes it on as is.
    return -1;
}

void ConditionsPanel::apply(const std::optional<Conditions> &stored)
{
    if (!stored) {
        // With nothing stored, the first rows are selected and the controls keep their starting
        // state.
        classes->selectRow(0);
        areas->selectRow(0);
        return;
    }
    // Index 0 needs no refill, because the constructor already filled its classes.
    if (stored->ctgrSel > 0) {
        category->setCurrentIndex(stored->ctgrSel);
        fillClassList();
    }
    sortOrders[stored->sort]->setChecked(true);
    // A scope index beyond the combo's entries is ignored, and the whole country stays chosen.
    if (stored->areaSel > 0 && stored->areaSel < areaScope->count()) {
        areaScope->setCurrentIndex(stored->areaSel);
        fillAreaList();
    }
    // Flags are applied after both refills, because a refill replaces the items they index.
    applyFlags(stored->area, areas, allAreas);
    applyFlags(stored->category, classes, allClasses);
    // Through toggled, startPositionToggled enables or disables the field to match.
    fromStartPosition->setChecked(stored->chkCount);
    startPosition->setText(stored->count);
    fileType = stored->encoding;
}

Conditions ConditionsPanel::conditions() const
{
    Conditions c;
    c.ctgrSel = category->currentIndex();
    c.areaSel = areaScope->currentIndex();
    c.chkCount = fromStartPosition->isChecked();
    c.count = Trim(startPosition->text());
    // qMax turns the -1 of no checked button into the first order.
    c.sort = qMax(0, checkedSort());
    c.category = classes->flags();
    c.area = areas->flags();
    c.encoding = fileType;
    return c;
}

RunRequest ConditionsPanel::request() const
{
    RunRequest request;
    // Index 0 means lawyers and any other index means corporations, while fillClassList picks
    // corporations only for index 1.
    request.mode = category->currentIndex() == 0 ? CsvMode::Lawyer : CsvMode::Corporation;
    for (int i = 0; i < classes->count(); ++i) {
        // Every class name goes in, and checked classes also go in by their index.
        request.classNames.append(classes->item(i)->text());
        if (classes->isChecked(i))
            request.checkedClasses.append(i);
    }
    // A prefix is set only for a prefecture, never for the whole-country entry.
    if (areaScope->currentIndex() > 0)
        request.areaPrefix = areaScope->currentText();
    for (int i = 0; i < areas->count(); ++i) {
        if (areas->isChecked(i))
            request.checkedAreas.append(areas->item(i)->text());
    }
    request.sortIndex = checkedSort();
    if (fromStartPosition->isChecked())
        request.startEntry = startPosition->text().toInt();
    request.encoding = fileType;
    return request;
}
