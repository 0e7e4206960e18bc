#pragma once

#include <QString>

class QWidget;

/// The skin engine that ApplySkin drives, in the order it calls: load the skin
/// file, read and write back the option flags, set properties, apply to a window.
class SkinLayer
{
public:
    virtual ~SkinLayer() = default;
    /// Loads a skin file; ini names an optional section of it (empty: the default).
    virtual void loadSkin(const QString &path, const QString &ini) = 0;
    /// The engine's option flags.
    virtual int options() const = 0;
    virtual void setOptions(int flags) = 0;
    /// Sets one of the engine's Boolean switches by its number.
    virtual void setSwitch(int id, bool on) = 0;
    /// Skins a window and its controls.
    virtual void applyToWindow(QWidget &window) = 0;
};

/// The skin layer of this build: a skin file that is plain text becomes the
/// window's Qt style sheet; any other file changes nothing.
class StyleSheetSkinLayer final : public SkinLayer
{
public:
    void loadSkin(const QString &path, const QString &ini) override;
    int options() const override { return m_options; }
    void setOptions(int flags) override { m_options = flags; }
    void setSwitch(int, bool) override {}
    void applyToWindow(QWidget &window) override;

    /// The style sheet taken from the last skin file; empty when it was not text.
    const QString &styleSheet() const { return m_styleSheet; }

private:
    QString m_styleSheet;
    int m_options = 0;
};
