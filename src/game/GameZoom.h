#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

// How large the game page is drawn, decided without a display: one of the zoom
// steps players know from browsers (25 % to 500 %), or fitted so that the
// game's stage fills the view without cropping. The window applies the factor.
class GameZoom
{
public:
    static constexpr int kMinPercent = 25;
    static constexpr int kMaxPercent = 500;
    static constexpr int kDefaultPercent = 100;

    // The steps, smallest first.
    static const QList<int>& Steps();
    // The first step above / below `percent`; the end step at the ends.
    static int StepAbove(double percent);
    static int StepBelow(double percent);
    // The factor that shows all of `stage` (CSS pixels) in `view` (pixels),
    // keeping its proportions, within the steps' range; 1 for an empty size.
    static double FitFactor(const QSizeF& stage, const QSizeF& view);

    // "fit" or the percent ("150"), as the settings file keeps it.
    QString ToText() const;
    // Nothing for a text that is neither: not a number, or outside the steps' range.
    static std::optional<GameZoom> FromText(const QString& text);

    bool IsFit() const { return m_bFit; }
    // The chosen percent; the fit's own factor is Factor()'s.
    int Percent() const { return m_nPercent; }

    // One step larger or smaller than what is shown now (`shownFactor`, which
    // in fit mode is the fit's factor); fit mode ends.
    void ZoomIn(double shownFactor);
    void ZoomOut(double shownFactor);
    void Reset();
    void SetFit();

    // What the page reports of itself, in CSS pixels: its stage (empty when it
    // has none) and its viewport. A stage exactly as large as the viewport
    // follows the page's size rather than having one, unless it is the stage
    // fitted before (the fit made the viewport its size).
    void TakePageReport(const QSizeF& stage, const QSizeF& viewport);
    std::optional<QSizeF> Stage() const { return m_stage; }

    // The factor for a view of `view` pixels: the chosen step, or the fit of
    // the stage; a page without a fixed stage stays at 100 %.
    double Factor(const QSizeF& view) const;

private:
    bool m_bFit = false;
    int m_nPercent = kDefaultPercent;
    std::optional<QSizeF> m_stage;
};
