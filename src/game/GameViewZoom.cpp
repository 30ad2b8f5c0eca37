/*
 * Reads the kept zoom choice when built, applies its factor to the view, and keeps it applied as
 * the page reloads, reports its stage size or the view is resized in fit mode. Each user action
 * (keys, wheel, the public zoom calls) changes the GameZoom, then goes through ChoiceChanged,
 * which applies the factor, restarts the save timer and emits changed. Apply is the only place
 * that sets the view's factor and m_dShown, which ZoomIn and ZoomOut step from.
 */
#include "game/GameViewZoom.h"

#include "app/ClientSlot.h"
#include "app/SettingsFile.h"
#include "game/CMyHtmlView.h"

#include <QEvent>
#include <QKeyEvent>

#include <cmath>

namespace {
constexpr int kSaveDelayMs = 500;
// Below this two factors draw the same.
constexpr double kFactorSlack = 1e-4;

QString Section()
{
    return QString::fromLatin1(ClientSlot::kWindowSection);
}
} // namespace

GameViewZoom::GameViewZoom(CMyHtmlView* view, QObject* parent) : QObject(parent), m_pView(view)
{
    // A value that is not a zoom leaves the page at 100 %.
    if (const auto kept = GameZoom::FromText(ReadSetting(Section(), ClientSlot::ZoomKey(), QString())))
        m_zoom = *kept;
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &GameViewZoom::Save);

    connect(view, &CMyHtmlView::ctrlWheelInPage, this, &GameViewZoom::OnWheel);
    connect(view, &CMyHtmlView::pageSizeReported, this, &GameViewZoom::OnPageSize);
    connect(view, &QWebEngineView::loadFinished, this, &GameViewZoom::Apply);
    view->installEventFilter(this);
    // Sets the kept factor at once, before any page has loaded.
    Apply();
}

GameViewZoom::~GameViewZoom()
{
    // A change less than kSaveDelayMs old would otherwise never reach the settings file.
    if (m_saveTimer.isActive())
        Save();
}

void GameViewZoom::ZoomIn()
{
    // Steps from what is shown, so leaving fit mode at 0.83 goes to 90 %, not to a step from the
    // last chosen percent.
    m_zoom.ZoomIn(m_dShown);
    ChoiceChanged();
}

void GameViewZoom::ZoomOut()
{
    m_zoom.ZoomOut(m_dShown);
    ChoiceChanged();
}

void GameViewZoom::Reset()
{
    m_zoom.Reset();
    ChoiceChanged();
}

void GameViewZoom::Fit()
{
    m_zoom.SetFit();
    ChoiceChanged();
}

bool GameViewZoom::HandleKey(const QKeyEvent* event)
{
    // Shift is part of "+" on most layouts; other modifiers make another key.
    const Qt::KeyboardModifiers others =
        event->modifiers() & ~(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
    // Ctrl+Shift+= passes; Ctrl+Alt+= returns false.
    if (!(event->modifiers() & Qt::ControlModifier) || others)
        return false;
    switch (event->key()) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        ZoomIn();
        return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        ZoomOut();
        return true;
    case Qt::Key_0:
        Reset();
        return true;
    default:
        return false;
    }
}

int GameViewZoom::ShownPercent() const
{
    return int(std::lround(m_dShown * 100.0));
}

bool GameViewZoom::eventFilter(QObject* watched, QEvent* event)
{
    // Only a fit depends on the view's size; a chosen step needs no re-apply on resize.
    if (watched == m_pView && event->type() == QEvent::Resize && m_zoom.IsFit())
        Apply();
    return QObject::eventFilter(watched, event);
}

void GameViewZoom::OnWheel(int steps)
{
    if (steps > 0)
        ZoomIn();
    else if (steps < 0)
        ZoomOut();
}

void GameViewZoom::OnPageSize(const QSizeF& stage, const QSizeF& viewport)
{
    m_zoom.TakePageReport(stage, viewport);
    Apply();
}

void GameViewZoom::Apply()
{
    const double factor = m_zoom.Factor(QSizeF(m_pView->size()));
    // The slack keeps a factor the view already has from being set again on every call.
    if (std::abs(m_pView->zoomFactor() - factor) > kFactorSlack)
        m_pView->setZoomFactor(factor);
    if (std::abs(m_dShown - factor) > kFactorSlack) {
        m_dShown = factor;
        Q_EMIT changed();
    }
}

void GameViewZoom::ChoiceChanged()
{
    Apply();
    m_saveTimer.start();
    // Emitted even when the factor is unchanged, as when Fit happens to give 1.0 and only the mode
    // changes; Apply may already have emitted once.
    Q_EMIT changed();
}

void GameViewZoom::Save()
{
    // Stopped so a call from the destructor is not followed by another write.
    m_saveTimer.stop();
    WriteSetting(Section(), ClientSlot::ZoomKey(), m_zoom.ToText());
}
