#pragma once

#include "window/MainWindowLayout.h"
#include "window/WindowPointer.h"

#include <QByteArray>
#include <QCursor>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class CriterionPanel;
class EventPump;
class PlatformServices;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class SettingsStore;

/// The program's window: every control at its fixed place, the two lists over
/// their models, the window's pointer value, and everything it works with (the
/// criterion panel, the handlers of its buttons, the event pump). Built with
/// the services and settings it is given, so tests drive it with fakes.
class MainWindow final : public QWidget
{
    Q_OBJECT
public:
    MainWindow(PlatformServices &services, SettingsStore &settings);
    ~MainWindow() override;

    /// The window's own part of start-up, before it is first shown: title and
    /// icon, columns, unit lists, the panel as stored, then the folders named
    /// on the command line, in order.
    void load(const QList<QByteArray> &startFolders);

    /// Adds the list columns and sets their widths.
    void createColumns() const { m_layout.createColumns(); }
    /// Fills every unit box without raising selection signals.
    void fillUnitLists() const { m_layout.fillUnitLists(); }

    QTableView *folderView() const { return controls().folderView; }  ///< the view of the folder list
    QTableView *resultView() const { return controls().resultView; }  ///< the view of the result list
    ReportListModel &folderList() const { return *controls().folderList; }
    ReportListModel &resultList() const { return *controls().resultList; }

    /// The size criterion panel: its frame, option buttons, bound and unit boxes.
    const CriterionControls &criterion() const { return controls().criterion; }
    QGroupBox *criterionFrame() const { return criterion().frame; }
    QRadioButton *betweenOption() const { return criterion().option(SizeMode::Between); }
    QRadioButton *greaterThanOption() const { return criterion().option(SizeMode::GreaterThan); }
    QRadioButton *lessThanOption() const { return criterion().option(SizeMode::LessThan); }
    QRadioButton *equalToOption() const { return criterion().option(SizeMode::EqualTo); }
    QLineEdit *betweenLowerBox() const { return criterion().box(Bound::BetweenLower); }
    QLineEdit *betweenUpperBox() const { return criterion().box(Bound::BetweenUpper); }
    QLineEdit *greaterThanBox() const { return criterion().box(Bound::GreaterThan); }
    QLineEdit *lessThanBox() const { return criterion().box(Bound::LessThan); }
    QLineEdit *equalToBox() const { return criterion().box(Bound::EqualTo); }
    QComboBox *betweenLowerUnit() const { return criterion().unit(Bound::BetweenLower); }
    QComboBox *betweenUpperUnit() const { return criterion().unit(Bound::BetweenUpper); }
    QComboBox *greaterThanUnit() const { return criterion().unit(Bound::GreaterThan); }
    QComboBox *lessThanUnit() const { return criterion().unit(Bound::LessThan); }
    QComboBox *equalToUnit() const { return criterion().unit(Bound::EqualTo); }

    /// Every button, by what it does.
    const WindowButtons &buttons() const { return controls().buttons; }
    QPushButton *addFolderButton() const { return buttons().addFolder; }
    QPushButton *startButton() const { return buttons().start; }
    QPushButton *saveButton() const { return buttons().save; }
    QPushButton *clearButton() const { return buttons().clear; }
    QPushButton *copyButton() const { return buttons().copy; }
    QPushButton *helpButton() const { return buttons().help; }
    QPushButton *clearContainingButton() const { return buttons().clearContaining; }
    QPushButton *clearNotContainingButton() const { return buttons().clearNotContaining; }
    QPushButton *trashButton() const { return buttons().trash; }
    QPushButton *moveButton() const { return buttons().move; }

    /// The window's pointer value: 0, 1, 11 or 99.
    int mousePointer() const { return m_pointer.value(); }
    /// Sets the pointer value and shows its shape when the value changes.
    void setMousePointer(int value) { m_pointer.set(value); }
    /// The hand shown for the value 99; without one, 99 shows the arrow.
    void setMouseIcon(const QCursor &cursor) { m_pointer.setIcon(cursor); }

    /// The criterion panel's logic: keeps the boxes and the settings in step.
    CriterionPanel &criterionPanel();
    /// The pump every long action yields through.
    EventPump &pump();
    /// The run control's stop flag.
    bool stopFlag() const;

    /// Makes closing the window end the process at once, also mid-walk.
    void endProcessOnClose();

private:
    const MainWindowControls &controls() const { return m_layout.controls(); }
    void watchPointer();
    void connectButtons();
    void restorePanel();

    MainWindowLayout m_layout;
    WindowPointer m_pointer;

    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
