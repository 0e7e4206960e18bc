/*
 * Skins the main window only when the skin file is found below the program's folder. The window,
 * its radio buttons, check boxes, group boxes and labels are first filled with the button-face
 * colour. Only after that does the skin layer load the file and apply it.
 */
#include "app/ApplySkin.h"

#include "app/SkinLayer.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

namespace {
void paintButtonFace(QWidget &widget, const QColor &face)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, face);
    widget.setPalette(palette);
    // Without auto-fill, the Window colour set in the palette is not painted behind the widget.
    widget.setAutoFillBackground(true);
}

bool takesButtonFace(const QWidget *widget)
{
    return qobject_cast<const QRadioButton *>(widget) || qobject_cast<const QCheckBox *>(widget)
        || qobject_cast<const QGroupBox *>(widget) || qobject_cast<const QLabel *>(widget);
}

void driveSkinLayer(QWidget &window, const QString &skinPath, SkinLayer &skin)
{
    // The calls run in the order SkinLayer lists them: load, read and write back the options, set
    // switches, apply. Or-ing keeps the flags already set and adds bit 1.
    skin.loadSkin(skinPath, QString());
    skin.setOptions(skin.options() | 1);
    skin.setSwitch(5, true);
    skin.setSwitch(10, true);
    skin.applyToWindow(window);
}
} // namespace

bool ApplySkin(QWidget &window, const QString &programDir, SkinLayer &skin)
{
    const QString skinPath = programDir + QLatin1Char('/') + QLatin1String(SkinFileName);
    if (!QFileInfo(skinPath).isFile())
        return false;
    const QColor face = window.palette().color(QPalette::Button);
    paintButtonFace(window, face);
    const QList<QWidget *> controls = window.findChildren<QWidget *>();
    for (QWidget *control : controls) {
        if (takesButtonFace(control))
            paintButtonFace(*control, face);
    }
    driveSkinLayer(window, skinPath, skin);
    return true;
}
