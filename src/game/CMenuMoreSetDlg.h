#pragma once

#include "controls/CTouchButton.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QList>

// The more-functions drop-down under the game window's "更多" button: a pale
// wood pop-up with one entry per row (游戏官网, 清除缓存, the rows a deployment
// adds, then the game's zoom: the size it is shown at, 放大, 缩小, 实际大小,
// 适应窗口). It hides when it loses
// the focus, on a click elsewhere and on Ctrl, Alt or Escape; the game window
// unlatches its button separately. Choices arrive as signals.
class CMenuMoreSetDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 82;
    static constexpr int kBaseHeight = 49;
    static constexpr int kEntryX = 1;
    static constexpr int kEntryWidth = 80;
    // The zoom's rows: the size shown, then four entries.
    static constexpr int kZoomLabelHeight = 22;
    static constexpr int kZoomRowHeight = 24;
    static constexpr int kZoomRowsHeight = kZoomLabelHeight + 4 * kZoomRowHeight;

    explicit CMenuMoreSetDlg(QWidget* parent = nullptr);
    ~CMenuMoreSetDlg() override;

    struct Pictures
    {
        quint16 normal;
        quint16 hover;
        quint16 pressed;
    };

    // Adds a row under the present ones with `pictures`; the menu grows by
    // `height`. For the entries that a deployment shows beyond the standard ones.
    void AppendRow(CTouchButton& button, int height, const Pictures& pictures);
    // The zoom's rows under the present ones: the size shown, 放大, 缩小,
    // 实际大小 and 适应窗口. The menu grows by kZoomRowsHeight.
    void AppendZoomRows();
    // The game is shown at `percent`, fitted to the window or not.
    void ShowZoom(int percent, bool fit);
    // The menu's height with every row it shows.
    int MenuHeight() const;

    CTouchButton& SettingsEntry() { return m_btnSettings; }
    CTouchButton& CaptureEntry() { return m_btnCapture; }

Q_SIGNALS:
    void OfficialSiteChosen();
    void CaptureChosen();
    void CleanCacheChosen();
    void SettingsChosen();
    void ZoomInChosen();
    void ZoomOutChosen();
    void ActualSizeChosen();
    void FitChosen();
    // The menu went away, however: a choice, a click elsewhere, a key.
    void Hidden();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnInitDialog();
    void AppendWidgetRow(QWidget& widget, int height);

    QImage m_imgBack;
    CTouchButton m_btnSite;
    CTouchButton m_btnCapture;
    CTouchButton m_btnClean;
    CTouchButton m_btnSettings;
    QLabel m_lblZoom;
    CTouchButton m_btnZoomIn;
    CTouchButton m_btnZoomOut;
    CTouchButton m_btnActualSize;
    CTouchButton m_btnFit;

    struct Row
    {
        QWidget* widget;
        int height;
    };
    QList<Row> m_rows;
};
