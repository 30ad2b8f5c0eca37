#pragma once

#include <QBasicTimer>
#include <QDialog>
#include <QImage>

// The shading overlay: a dark, translucent pop-up over the game window while
// the cache is cleaned, with a four-frame animation 40 pixels above the middle
// and "缓存清理中，请稍候……" centred below it. The frame counter is not reset
// between runs, so a later run continues the cycle.
class CMenbanDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTimerPeriodMs = 200;
    static constexpr int kAlpha = 229;
    static constexpr int kFrameLift = 40;
    static constexpr QSize kTextBox{200, 31};

    explicit CMenbanDlg(QWidget* parent = nullptr);
    ~CMenbanDlg() override;

    // The animation's timer (timer 5000 of the cleaning run).
    void StartAnimation();
    void StopAnimation();
    bool IsAnimating() const { return m_timer.isActive(); }

    // Where the current frame is drawn, for a client area of `clientSize`.
    QRect FrameRect(const QSize& clientSize) const;

    QImage m_imgShade;
    QImage m_imgFrame1;
    QImage m_imgFrame2;
    QImage m_imgFrame3;
    QImage m_imgFrame4;
    const QImage* m_pCurFrame = nullptr;
    int m_nFrame = 0;

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    QBasicTimer m_timer;
};
