#include "window/MatchingSizesTip.h"

#include "engine/SizeRange.h"
#include "window/CriterionPanel.h"

#include <QGroupBox>
#include <QLocale>
#include <QRadioButton>

namespace {

// One size with its word: "1 byte", "5,120 bytes".
QString bytes(std::uint64_t size, const QLocale &locale)
{
    return locale.toString(qulonglong(size)) + (size == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

// The sentence for the sizes a test matches, numbers grouped as the locale groups them.
QString matchingSizesText(const SizeTest &test, const QLocale &locale)
{
    if (test.state == SizeTest::State::BadBound)
        return QStringLiteral("\"%1\" is not a number").arg(test.badBound);
    const std::optional<SizeRange> range = matchingSizes(test);
    if (!range)
        return QStringLiteral("Matches no file");
    if (range->last == largestFileSize)
        return QStringLiteral("Matches files of %1 or more").arg(bytes(range->first, locale));
    if (range->first == range->last)
        return QStringLiteral("Matches files of exactly %1").arg(bytes(range->first, locale));
    return QStringLiteral("Matches files of %1 to %2 bytes")
        .arg(locale.toString(qulonglong(range->first)), locale.toString(qulonglong(range->last)));
}

} // namespace

MatchingSizesTip::MatchingSizesTip(const CriterionControls &controls, CriterionPanel &panel, QObject *parent)
    : QObject(parent), m_controls(controls), m_panel(panel)
{
    connect(&panel, &CriterionPanel::criterionChanged, this, &MatchingSizesTip::update);
    update();
}

void MatchingSizesTip::update()
{
    // The bounds convert in the locale the search converts them in.
    const QLocale locale;
    const QString tip = matchingSizesText(makeSizeTest(m_panel.criterion(), locale), locale);
    m_controls.frame->setToolTip(tip);
    for (QRadioButton *option : m_controls.options)
        option->setToolTip(option->isChecked() ? tip : QString());
}
