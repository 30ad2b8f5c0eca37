#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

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

    // Set by the owner: draw the pressed picture whatever the mouse does.
    bool m_bLatchedPressed = false;
};
