#pragma once

#include "controls/CTouchButton.h"

#include <QBrush>
#include <QDialog>
#include <QString>

#include <memory>

class QThread;
class WebFormLogin;
class WindowDrag;

// The login window: a skinned, frameless dialog showing the platform's login
// page. It closes (accepted) once its form takes the game address from the page
// and no update check is under way, and GameUrl() then returns that address;
// leaving through its exit question ends the process.
class CVelquinDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMinButtonId = 1014;
    static constexpr int kCloseButtonId = 1027;
    static constexpr int kDragBandHeight = 60;

    explicit CVelquinDlg(QWidget* parent = nullptr);
    ~CVelquinDlg() override;

    // The kept game address; empty until a hand-over succeeded.
    QString GameUrl() const { return m_strGameUrl; }

    // Commands of the title buttons.
    void OnCommand(int commandId);
    // Whether a left press at this screen position starts dragging the window.
    bool IsInDragBand(const QPoint& globalPos) const;

    WebFormLogin* WebForm() const { return m_pWebForm.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();
    void PlaceButton(CTouchButton& button, int x, quint16 normal, quint16 hover, quint16 pressed);
    void OnGameAddressTaken(const QString& url);
    void OnUpdateEnded();
    void OnExitQuestion();
    bool BelongsToThisWindow(QObject* object) const;
    void FollowBandDrag(const QMouseEvent& event);
    void StartProgramCopy();
    void FinishProgramCopy();

    QBrush m_brush;
    QString m_strGameUrl;
    std::unique_ptr<WebFormLogin> m_pWebForm;
    CTouchButton m_btnMin;
    CTouchButton m_btnClose;
    WindowDrag* m_pDrag = nullptr;
    QString m_strVersionText;
    // Writes the desktop launcher and the program copy once the login page is
    // shown, so the page waits neither for a whole program file to reach the
    // disk nor for a core busy copying it.
    QThread* m_pInstallThread = nullptr;
    bool m_bProgramCopyStarted = false;
};
