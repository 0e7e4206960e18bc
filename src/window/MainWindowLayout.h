#pragma once

#include "window/CriterionControls.h"

#include <array>

class QIcon;
class QPushButton;
class QTableView;
class QWidget;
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

    /// Every button, in the order they were placed.
    std::array<QPushButton *, 10> all() const
    {
        return {addFolder, start, save, clear, copy, help, clearContaining, clearNotContaining, trash, move};
    }
};

/// The main window's controls by role, and the models of its two lists.
struct MainWindowControls
{
    ReportListModel *folderList = nullptr;
    ReportListModel *resultList = nullptr;
    QTableView *folderView = nullptr;
    QTableView *resultView = nullptr;
    CriterionControls criterion;
    WindowButtons buttons;
};

/// Builds the main window's controls, each at its fixed place with its caption,
/// font and place in the tab order, and gives the window its fixed size, white
/// background, caption and icon. The window owns every control.
class MainWindowLayout final
{
public:
    /// The client size in device-independent pixels (8040 x 9495 twips).
    static constexpr int clientWidth = 536;
    static constexpr int clientHeight = 633;

    explicit MainWindowLayout(QWidget &window);

    /// The program's icon, built into the executable.
    static QIcon applicationIcon();

    /// Adds the list columns and sets their widths (7000, 5500 and 2000 twips).
    void createColumns() const;
    /// Adds "Bytes", "KB", "MB", "GB" to every unit box without raising
    /// selection signals: the panel's restore decides what gets written.
    void fillUnitLists() const;

    const MainWindowControls &controls() const { return m_controls; }

private:
    void buildControls();
    void buildLists();
    void applyFonts();
    void setTabOrder();

    QWidget &m_window;
    MainWindowControls m_controls;
};
