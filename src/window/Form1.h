#pragma once

#include <QCursor>
#include <QWidget>
#include <array>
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
    /// Adds "Bytes", "KB", "MB", "GB" to Combo1 ... Combo5 without raising
    /// selection signals: the panel's restore decides what gets written.
    void fillUnitLists();

    QTableView *listView1() const { return m_listView1; }  ///< the folder list
    QTableView *listView2() const { return m_listView2; }  ///< the result list
    ReportListModel &folderList() const { return *m_folderList; }
    ReportListModel &resultList() const { return *m_resultList; }
    QGroupBox *frame1() const { return m_frame1; }
    QRadioButton *option(int n) const;   ///< Option1 ... Option4
    QLineEdit *text(int n) const;        ///< Text1 ... Text5
    QComboBox *combo(int n) const;       ///< Combo1 ... Combo5
    /// PushButtonN for N in 1, 2, 3, 4, 5, 6, 8, 10, 11, 17; null for any other N.
    QPushButton *pushButton(int n) const;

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
    QTableView *m_listView1 = nullptr;
    QTableView *m_listView2 = nullptr;
    QGroupBox *m_frame1 = nullptr;
    std::array<QRadioButton *, 4> m_options{};
    std::array<QLineEdit *, 5> m_texts{};
    std::array<QComboBox *, 5> m_combos{};
    std::array<QPushButton *, 18> m_buttons{}; ///< indexed by the button's number
    PointerRule *m_pointerRule = nullptr;
    int m_mousePointer = DefaultArrow;
    std::optional<QCursor> m_mouseIcon;
};
