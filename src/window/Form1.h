#pragma once

#include "window/CriterionControls.h"

#include <QCursor>
#include <QWidget>
#include <optional>

class PlatformServices;
class PointerRule;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class ReportListModel;

/// The main window's buttons, by what they do.
struct WindowButtons
{
    QPushButton *addFolder = nullptr;          ///< "Add Folder to Search"
    QPushButton *start = nullptr;              ///< "Start Finding", "Stop" while a search runs
    QPushButton *save = nullptr;               ///< "Save Results As Text File"
    QPushButton *clear = nullptr;              ///< "Clear Results"
    QPushButton *copy = nullptr;               ///< "Copy Results To Clipboard"
    QPushButton *help = nullptr;               ///< "Help"
    QPushButton *clearContaining = nullptr;    ///< "Clear Results Containing X"
    QPushButton *clearNotContaining = nullptr; ///< "Clear Results Not Containing X"
    QPushButton *trash = nullptr;              ///< "Send Checked To Recycle Bin"
    QPushButton *move = nullptr;               ///< "Move Checked To Folder"
};

/// The main window: every control at its fixed place, the two lists over their
/// models, and the window's pointer value. It holds no handlers of its own
/// beyond the pointer rule; the panel and the run control attach to its controls.
class Form1 final : public QWidget
{
    Q_OBJECT
public:
    /// Pointer values of the window, as the long actions set them.
    enum Pointer { DefaultArrow = 0, Arrow = 1, Hourglass = 11, Custom = 99 };

    /// The client size in device-independent pixels (8040 x 9495 twips).
    static constexpr int clientWidth = 536;
    static constexpr int clientHeight = 633;

    explicit Form1(PlatformServices &platform, QWidget *parent = nullptr);
    ~Form1() override;

    /// The program's icon, built into the executable.
    static QIcon applicationIcon();

    /// Adds the list columns and sets their widths (7000, 5500 and 2000 twips).
    void createColumns();
    /// Adds "Bytes", "KB", "MB", "GB" to every unit box without raising
    /// selection signals: the panel's restore decides what gets written.
    void fillUnitLists();

    QTableView *folderView() const { return m_folderView; }  ///< the view of the folder list
    QTableView *resultView() const { return m_resultView; }  ///< the view of the result list
    ReportListModel &folderList() const { return *m_folderList; }
    ReportListModel &resultList() const { return *m_resultList; }

    /// The size criterion panel: its frame, option buttons, bound and unit boxes.
    const CriterionControls &criterion() const { return m_criterion; }
    QGroupBox *criterionFrame() const { return m_criterion.frame; }
    QRadioButton *betweenOption() const { return m_criterion.option(SizeMode::Between); }
    QRadioButton *greaterThanOption() const { return m_criterion.option(SizeMode::GreaterThan); }
    QRadioButton *lessThanOption() const { return m_criterion.option(SizeMode::LessThan); }
    QRadioButton *equalToOption() const { return m_criterion.option(SizeMode::EqualTo); }
    QLineEdit *betweenLowerBox() const { return m_criterion.box(Bound::BetweenLower); }
    QLineEdit *betweenUpperBox() const { return m_criterion.box(Bound::BetweenUpper); }
    QLineEdit *greaterThanBox() const { return m_criterion.box(Bound::GreaterThan); }
    QLineEdit *lessThanBox() const { return m_criterion.box(Bound::LessThan); }
    QLineEdit *equalToBox() const { return m_criterion.box(Bound::EqualTo); }
    QComboBox *betweenLowerUnit() const { return m_criterion.unit(Bound::BetweenLower); }
    QComboBox *betweenUpperUnit() const { return m_criterion.unit(Bound::BetweenUpper); }
    QComboBox *greaterThanUnit() const { return m_criterion.unit(Bound::GreaterThan); }
    QComboBox *lessThanUnit() const { return m_criterion.unit(Bound::LessThan); }
    QComboBox *equalToUnit() const { return m_criterion.unit(Bound::EqualTo); }

    /// Every button, by what it does.
    const WindowButtons &buttons() const { return m_buttons; }
    QPushButton *addFolderButton() const { return m_buttons.addFolder; }
    QPushButton *startButton() const { return m_buttons.start; }
    QPushButton *saveButton() const { return m_buttons.save; }
    QPushButton *clearButton() const { return m_buttons.clear; }
    QPushButton *copyButton() const { return m_buttons.copy; }
    QPushButton *helpButton() const { return m_buttons.help; }
    QPushButton *clearContainingButton() const { return m_buttons.clearContaining; }
    QPushButton *clearNotContainingButton() const { return m_buttons.clearNotContaining; }
    QPushButton *trashButton() const { return m_buttons.trash; }
    QPushButton *moveButton() const { return m_buttons.move; }

    /// The window's pointer value: 0, 1, 11 or 99.
    int mousePointer() const { return m_mousePointer; }
    /// Sets the pointer value and shows its shape when the value changes.
    void setMousePointer(int value);
    /// The hand shown for the value 99; without one, 99 shows the arrow.
    void setMouseIcon(const QCursor &cursor);

private:
    void buildControls();
    void buildLists();
    void applyFonts();
    void setTabOrder();
    void watchPointer();
    QCursor cursorFor(int value) const;

    PlatformServices &m_platform;
    ReportListModel *m_folderList = nullptr;
    ReportListModel *m_resultList = nullptr;
    QTableView *m_folderView = nullptr;
    QTableView *m_resultView = nullptr;
    CriterionControls m_criterion;
    WindowButtons m_buttons;
    PointerRule *m_pointerRule = nullptr;
    int m_mousePointer = DefaultArrow;
    std::optional<QCursor> m_mouseIcon;
};
