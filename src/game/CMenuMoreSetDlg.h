#pragma once

#include "controls/CTouchButton.h"

#include <QDialog>
#include <QImage>
#include <QList>

// The more-functions drop-down under the game window's "更多" button: a pale
// wood pop-up with one entry per row (游戏官网, 清除缓存). It hides when it loses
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

    explicit CMenuMoreSetDlg(QWidget* parent = nullptr);
    ~CMenuMoreSetDlg() override;

    struct Pictures
    {
        quint16 normal;
        quint16 hover;
        quint16 pressed;
    };

    // Adds a row under the present ones with `pictures`; the menu grows by
    // `height`. For the entries that a deployment shows beyond the two standard ones.
    void AppendRow(CTouchButton& button, int height, const Pictures& pictures);
    // The menu's height with every row it shows.
    int MenuHeight() const;

    CTouchButton& SettingsEntry() { return m_btnSettings; }
    CTouchButton& CaptureEntry() { return m_btnCapture; }

Q_SIGNALS:
    void OfficialSiteChosen();
    void CaptureChosen();
    void CleanCacheChosen();
    void SettingsChosen();
    // The menu went away, however: a choice, a click elsewhere, a key.
    void Hidden();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnInitDialog();

    QImage m_imgBack;
    CTouchButton m_btnSite;
    CTouchButton m_btnCapture;
    CTouchButton m_btnClean;
    CTouchButton m_btnSettings;

    struct Row
    {
        CTouchButton* button;
        int height;
    };
    QList<Row> m_rows;
};
