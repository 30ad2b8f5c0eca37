#pragma once

#include "capture/CCapture.h"
#include "capture/CaptureSelection.h"

#include <QDateTime>
#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLoggingCategory>
#include <QPointer>
#include <QScreen>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcCapture)

// The screen capture overlay: freezes the screen under the pointer when it is
// made, covers that screen with the frozen picture and lets the player drag,
// move and read a selection. A double-click inside the selection puts the
// picture on the clipboard and offers to save it as a BMP file; Escape, or a
// double-click anywhere else, ends it without output.
class CShowSreenDlg : public QDialog
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit CShowSreenDlg(QWidget* parent = nullptr);
    ~CShowSreenDlg() override;

    int DoModal() { return exec(); }

    // The local time that names a saved picture; the system clock by default.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    const CaptureSelection& Selection() const { return m_selection; }
    // The colour read-out and size text of the information box, as last drawn.
    QString InfoColourText() const { return m_strColour; }
    QString InfoSizeText() const { return m_strSize; }
    // The picture of the covered screen, taken as the overlay was made.
    QImage FrozenScreen() const { return m_bmpScreen; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FreezeScreen();
    void Redraw();
    void DrawInfoBox(QPainter& painter);
    void DrawSelection(QPainter& painter);
    QColor ShownColour(const QPoint& p) const;
    QRect WorkArea() const;
    void OnDoubleClick(const QPoint& p);
    QString AskSavePath();

    CaptureSelection m_selection;
    CCapture m_capture;
    QFont m_font;
    QImage m_bmpInfo;
    QImage m_bmpScreen;
    // The picture on the window: the frozen screen with the box or the selection.
    QImage m_imgShown;
    QIcon m_hIcon;
    // Null once the screen is unplugged while the overlay runs.
    QPointer<QScreen> m_pScreen;
    QString m_strSize;
    QString m_strColour;
    Clock m_clock;
};
