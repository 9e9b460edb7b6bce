#pragma once

#include "areas/areadatabase.h"
#include "extraction/csvoutput.h"
#include "run/conditionsfile.h"

#include <QObject>

#include <array>
#include <optional>

class CheckListBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
struct RunRequest;

// The conditions of a run: the category with its member classes, the areas
// of the whole country or of one prefecture, the sort order, the start
// position, and クリア to set them back. Its controls are the window's own
// children under the names whoever looks them up knows them by; the window
// places the two columns it gives. The prefectures and their areas come from
// the area database in db/ beside the program.
class ConditionsPanel : public QObject
{
    Q_OBJECT
public:
    ConditionsPanel(const QString &programFolder, QWidget *window);

    // The category and its classes over the sort order and the start position;
    // the class list takes what the column grows by.
    QLayout *makeClassColumn();
    // The area scope over the area list, which takes what the column grows by.
    QLayout *makeAreaColumn();
    QPushButton *clearButton() const { return clear; }
    // Its last control in the window's tab order; the run's buttons follow.
    QWidget *lastInTabOrder() const;

    // Whether the area database gives the prefectures.
    bool areasReadable();

    // The stored conditions shown, or the first items selected when there are none.
    void apply(const std::optional<Conditions> &stored);
    // The conditions shown, as they are kept.
    Conditions conditions() const;
    // A run on the conditions shown.
    RunRequest request() const;
    // Every condition back to its first state.
    void reset();
    void setEnabled(bool enabled);
    // Kept with the conditions: the save dialog offers it first next time.
    void setFileType(CsvEncoding encoding) { fileType = encoding; }

signals:
    // The area database could not give a prefecture's areas: the program cannot go on.
    void areasUnreadable();

private:
    void createControls(QWidget *window);
    void fillClassList();
    void fillAreaList();
    void categoryChosen();
    void areaScopeChosen();
    void startPositionToggled();
    int checkedSort() const;

    QCheckBox *allClasses;
    QComboBox *category;
    CheckListBox *classes;
    QGroupBox *sortGroup;
    std::array<QRadioButton *, 6> sortOrders; // in the window's order
    QGroupBox *startGroup;
    QCheckBox *fromStartPosition;
    QLineEdit *startPosition;
    QLabel *startPositionLabel;
    QCheckBox *allAreas;
    QComboBox *areaScope;
    CheckListBox *areas;
    QPushButton *clear;

    AreaDatabase areaDb;
    int shownCategory = 0; // the category whose classes the list holds
    CsvEncoding fileType = CsvEncoding::CodePage932;
};
