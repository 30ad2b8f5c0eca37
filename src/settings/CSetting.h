#pragma once

#include "controls/CTouchButton.h"
#include "settings/CHotkeyCodec.h"

#include <QBrush>
#include <QDialog>

#include <memory>

class WebFormSetting;

// The settings window: a skinned, frameless dialog around the settings page.
// It captures hotkeys from the keyboard for the page's active hotkey field; no
// key closes it. It ends accepted after the page's save, rejected after its
// cancel or the close button.
class CSetting : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize kSize{429, 421};
    static constexpr QRect kPageRect{5, 30, 418, 384};

    explicit CSetting(QWidget* parent = nullptr);
    ~CSetting() override;

    WebFormSetting* WebForm() const { return m_pWebForm.get(); }
    CTouchButton& CloseButton() { return m_btnClose; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();
    bool BelongsToThisWindow(QObject* object) const;

    CHotkeyCodec m_hotkeyCodec;
    std::unique_ptr<WebFormSetting> m_pWebForm;
    CTouchButton m_btnClose;
    QBrush m_brush;
};
