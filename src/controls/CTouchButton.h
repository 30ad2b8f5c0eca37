#pragma once

#include <QAbstractButton>
#include <QBasicTimer>
#include <QPixmap>
#include <QString>
#include <memory>

class CGdiPlusBitmapResource;

// The skinned push button: one of three PNG pictures (normal, hover, pressed)
// over a copy of the parent's background. The pictures are composed once, on
// the first paint; every later paint is one copy of the current state's picture.
class CTouchButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CTouchButton(QWidget* parent = nullptr);
    ~CTouchButton() override;

    // PNG ids in the order normal, hover, pressed; the result of loading the hover image.
    bool SetImages(quint16 normalId, quint16 hoverId, quint16 pressedId);
    // Empty text: nothing happens. Tooltips show after the 2000 ms automatic delay.
    void SetToolTipText(const QString& text, bool activate);
    // Drops the image objects and the tooltip; prepared pictures stay.
    void ReleaseImages();
    // Over content that changes under it (a web page): the pictures are drawn
    // with their own transparency over whatever shows beneath, rather than
    // over a copy of the parent taken once. Set before the first paint.
    void SetSeeThrough(bool seeThrough) { m_bSeeThrough = seeThrough; }

    // Set by the owner: draw the pressed picture whatever the mouse does.
    bool m_bLatchedPressed = false;

    // How long the pointer rests on the button before its tooltip shows.
    static constexpr int ToolTipDelayMs = 2000;

    // The state pictures have been composed (shortly after the first paint).
    bool IsPrepared() const { return m_bPrepared; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RequestPreparation();
    void PreparePictures();
    QPixmap CaptureParentBackground();
    const QPixmap* ChoosePicture() const;

    bool m_bSeeThrough = false;
    bool m_bPrepared = false;
    bool m_bPreparationQueued = false;
    bool m_bHover = false;
    std::unique_ptr<CGdiPlusBitmapResource> m_pHoverImage;
    std::unique_ptr<CGdiPlusBitmapResource> m_pNormalImage;
    std::unique_ptr<CGdiPlusBitmapResource> m_pPressedImage;
    QString m_strToolTip;
    bool m_bToolTipActive = false;
    QBasicTimer m_toolTipTimer;
    QPixmap m_dcBackground;
    QPixmap m_dcNormal;
    QPixmap m_dcPressed;
    QPixmap m_dcHover;
    const QPixmap* m_pCurrentDC = nullptr;
};
