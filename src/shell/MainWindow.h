#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class PlatformServices;
class SettingsStore;
class SkinLayer;
class EventPump;
class Form1;

/// The program's window with everything it works with: the controls, the
/// criterion panel, the handlers of its buttons and the event pump. Built with
/// the services and settings it is given, so tests drive it with fakes.
class MainWindow final : public QObject
{
    Q_OBJECT
public:
    /// What start-up takes from outside besides the services and settings.
    struct Environment
    {
        QString programDir;                  ///< where the skin, cursor and splash live
        std::function<double()> random;      ///< the home page draw; empty: seeded from the time
        int splashWaitMs = 4000;
        QList<QByteArray> startFolders;      ///< folders named on the command line, in order
    };

    MainWindow(PlatformServices &services, SettingsStore &settings, SkinLayer &skin);
    ~MainWindow() override;

    /// The start-up sequence, before the window is first shown.
    void Form_Load(const Environment &environment);

    Form1 &form();
    /// The pump every long action yields through.
    EventPump &pump();
    /// The run control's stop flag.
    bool stopFlag() const;

    /// Makes closing the window end the process at once, also mid-walk.
    void endProcessOnClose();

private:
    void connectButtons();
    void restorePanel();

    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
