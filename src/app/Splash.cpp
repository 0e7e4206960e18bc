#include "app/Splash.h"

#include "base/ApplicationTitle.h"
#include "base/SettingsStore.h"
#include "window/FileExists.h"
#include "window/StoredSettings.h"
#include "app/WindowPlacement.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QEventLoop>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <cmath>

namespace {
// The strip below the picture that holds the check box (20 pixels).
constexpr int StripTwips = 300;
// Frame lines are drawn this long and cut off at the window's edges.
constexpr int LineTwips = 10000;
constexpr int CheckLeft = 120, CheckWidth = 4215, CheckHeight = 375, CheckGap = 20;

int px(double twips)
{
    return int(std::floor(twips / TwipsPerPixel));
}

QFrame *makeLine(QWidget *parent, const QString &name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::WindowText));
    line->setPalette(palette);
    return line;
}
} // namespace

Splash::Splash(SettingsStore &settings, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_settings(settings)
{
    setObjectName(QStringLiteral("Splash"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (int i = 0; i < 4; ++i)
        m_lines[i] = makeLine(this, QStringLiteral("Line%1").arg(i + 1));

    m_hideNextTime = new QCheckBox(QStringLiteral("Hide this at next startup"), this);
    m_hideNextTime->setObjectName(QStringLiteral("Check1"));
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    m_hideNextTime->setFont(font);
    // The box rises a little above the strip into the picture; it fills with
    // the window's white like the strip, not with the grey of a button face.
    m_hideNextTime->setBackgroundRole(QPalette::Window);
    m_hideNextTime->setAutoFillBackground(true);
    connect(m_hideNextTime, &QCheckBox::toggled, this, &Splash::writeShowAgain);
}

bool Splash::SplashShow(const QString &programDir, std::chrono::milliseconds wait)
{
    if (StoredSettings::showAgain(m_settings) != 0.0)
        return false;
    const QString path = firstFile(programDir + QStringLiteral("/Splash"));
    if (path.isEmpty() || !FileExists(path))
        return false;
    // A file the picture loader cannot read means no splash rather than an
    // empty frame on screen for the whole wait.
    const QPixmap picture = QPixmap::fromImage(QImageReader(path).read());
    if (picture.isNull())
        return false;
    setWindowTitle(applicationTitle);
    layOut(picture);
    show();
    CenterOnScreen(*this);
    SplashWait(wait);
    hide();
    return true;
}

void Splash::SplashWait(std::chrono::milliseconds wait)
{
    QEventLoop loop;
    QTimer::singleShot(wait, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

QString Splash::firstFile(const QString &folder)
{
    // QDirIterator keeps the order in which the file system lists the folder.
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    return it.hasNext() ? it.next() : QString();
}

void Splash::layOut(const QPixmap &picture)
{
    const int width = picture.width();
    const int height = picture.height() + StripTwips / int(TwipsPerPixel);
    m_picture->setPixmap(picture);
    m_picture->setGeometry(0, 0, width, height);
    setFixedSize(width, height);
    const double heightTwips = height * TwipsPerPixel;
    m_hideNextTime->setGeometry(px(CheckLeft), px(heightTwips - CheckHeight - CheckGap),
                          px(CheckWidth), px(CheckHeight));
    placeLines(int(width * TwipsPerPixel), int(heightTwips));
    m_picture->lower();
    m_hideNextTime->raise();
}

void Splash::placeLines(int w, int h)
{
    const int length = px(LineTwips);
    m_lines[0]->setGeometry(0, 0, 1, length);
    m_lines[1]->setGeometry(0, 0, length, 1);
    m_lines[2]->setGeometry(px(w - 10), 0, 1, length);
    m_lines[3]->setGeometry(0, px(h - 10), length, 1);
}

void Splash::writeShowAgain(bool checked)
{
    m_settings.write(QStringLiteral("ShowAgain"), checked ? QStringLiteral("1") : QStringLiteral("0"));
}
