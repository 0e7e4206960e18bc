#pragma once

#include <QString>
#include <QWidget>
#include <chrono>

class QCheckBox;
class QFrame;
class QLabel;
class QPixmap;
class SettingsStore;

/// The start-up splash: a picture from the "Splash" folder beside the program,
/// framed by four lines, with the check box "Hide this at next startup".
class Splash final : public QWidget
{
    Q_OBJECT

public:
    /// How long the splash stays up.
    static constexpr std::chrono::milliseconds DefaultWait{4000};

    /// The check box writes "ShowAgain" to settings as soon as it changes.
    explicit Splash(SettingsStore &settings, QWidget *parent = nullptr);

    /// Shows the first picture of programDir/Splash for the wait, then hides.
    /// Returns at once, showing nothing, when "ShowAgain" is not 0 or there is
    /// no readable picture. True when the splash was shown.
    bool SplashShow(const QString &programDir, std::chrono::milliseconds wait = DefaultWait);

    /// Lets events run for the given time; the clock is monotonic.
    static void SplashWait(std::chrono::milliseconds wait);

    /// The first ordinary, non-hidden file of folder in the folder's own listing
    /// order; empty when there is none.
    static QString firstFile(const QString &folder);

private:
    void layOut(const QPixmap &picture);
    void placeLines(int widthTwips, int heightTwips);
    void writeShowAgain(bool checked);

    SettingsStore &m_settings;
    QCheckBox *m_hideNextTime;
    QFrame *m_lines[4];
    QLabel *m_picture;
};
