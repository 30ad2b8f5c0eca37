/*
 * Holds the zoom choice as plain values with no widget: a chosen percent or fit mode, plus the
 * stage size last taken from the page. StepAbove and StepBelow move through the fixed step list,
 * FitFactor scales a stage into a view, and Factor picks between them. ToText and FromText give
 * the form kept in the settings file.
 */
#include "game/GameZoom.h"

#include <QtMath>

#include <algorithm>

namespace {
const QString kFitText = QStringLiteral("fit");
// Below this the shown factor counts as the step itself (33 % is 1/3 and so on).
constexpr double kStepSlack = 0.5;
// The page's sizes are fractional CSS pixels; a pixel either way is the same size.
constexpr double kSizeSlack = 1.0;

bool SameSize(const QSizeF& a, const QSizeF& b)
{
    return qAbs(a.width() - b.width()) <= kSizeSlack && qAbs(a.height() - b.height()) <= kSizeSlack;
}
} // namespace

const QList<int>& GameZoom::Steps()
{
    static const QList<int> steps = {25,  33,  50,  67,  75,  80,  90,  100, 110,
                                     125, 150, 175, 200, 250, 300, 400, 500};
    return steps;
}

int GameZoom::StepAbove(double percent)
{
    for (int step : Steps()) {
        // With 1/3 shown, 33.33: 33 is not above 33.83, so the result is 50, not 33.
        if (step > percent + kStepSlack)
            return step;
    }
    return kMaxPercent;
}

int GameZoom::StepBelow(double percent)
{
    const QList<int>& steps = Steps();
    for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
        // From 100: 90 is below 99.5, so 90 is returned; from 25 none is below, giving
        // kMinPercent.
        if (*it < percent - kStepSlack)
            return *it;
    }
    return kMinPercent;
}

double GameZoom::FitFactor(const QSizeF& stage, const QSizeF& view)
{
    if (stage.isEmpty() || view.isEmpty())
        return 1.0;
    // A stage of 800x600 in a 1600x900 view gives min(2.0, 1.5) = 1.5, the height limiting.
    const double factor = std::min(view.width() / stage.width(), view.height() / stage.height());
    return std::clamp(factor, kMinPercent / 100.0, kMaxPercent / 100.0);
}

QString GameZoom::ToText() const
{
    return m_bFit ? kFitText : QString::number(m_nPercent);
}

std::optional<GameZoom> GameZoom::FromText(const QString& text)
{
    GameZoom zoom;
    const QString trimmed = text.trimmed();
    // "Fit" and " fit " are read as fit too.
    if (trimmed.compare(kFitText, Qt::CaseInsensitive) == 0) {
        zoom.m_bFit = true;
        return zoom;
    }
    bool ok = false;
    const int percent = trimmed.toInt(&ok);
    if (!ok || percent < kMinPercent || percent > kMaxPercent)
        return std::nullopt;
    zoom.m_nPercent = percent;
    return zoom;
}

void GameZoom::ZoomIn(double shownFactor)
{
    m_bFit = false;
    m_nPercent = StepAbove(shownFactor * 100.0);
}

void GameZoom::ZoomOut(double shownFactor)
{
    m_bFit = false;
    m_nPercent = StepBelow(shownFactor * 100.0);
}

void GameZoom::Reset()
{
    m_bFit = false;
    m_nPercent = kDefaultPercent;
}

void GameZoom::SetFit()
{
    m_bFit = true;
}

void GameZoom::TakePageReport(const QSizeF& stage, const QSizeF& viewport)
{
    // A stage equal to the viewport is kept only when it matches the stage already kept, as after
    // fitting 960x640 the viewport reports 960x640 too; otherwise it is dropped.
    if (stage.isEmpty())
        m_stage.reset();
    else if (!SameSize(stage, viewport))
        m_stage = stage;
    else if (!(m_stage && SameSize(*m_stage, stage)))
        m_stage.reset();
}

double GameZoom::Factor(const QSizeF& view) const
{
    if (!m_bFit)
        return m_nPercent / 100.0;
    // Without a stage, fit mode shows the page at 100 %.
    return m_stage ? FitFactor(*m_stage, view) : 1.0;
}
