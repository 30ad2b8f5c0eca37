#pragma once

#include <QBrush>
#include <QDialog>
#include <QString>

#include <memory>

class WebFormServer;

// The server selection window: a skinned, frameless dialog showing the
// platform's server list page. It closes (accepted) once the page heads for a
// server's game address, which GameUrl() then returns, or without an address
// when the page's "closebtn" is clicked. Leaving through its exit question
// ends the process.
class CSelectServer : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kCloseCommand = 1001;
    static constexpr int kMinimizeCommand = 1005;
    static constexpr QSize kSize{430, 414};
    static constexpr QRect kPageRect{5, 18, 419, 388};

    explicit CSelectServer(QWidget* parent = nullptr);
    ~CSelectServer() override;

    // The kept game address; empty unless a server was chosen.
    QString GameUrl() const { return m_strGameUrl; }
    WebFormServer* WebForm() const { return m_pWebForm.get(); }

    void OnCommand(int commandId);

public Q_SLOTS:
    // Ends the dialog and lets its form go, once the call that ended it has returned.
    void done(int result) override;
    // Escape, and every other way of cancelling, leaves the window open.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();
    void OnGameAddressTaken(const QString& url);
    void OnExitQuestion();

    QBrush m_brush;
    std::unique_ptr<WebFormServer> m_pWebForm;
    QString m_strGameUrl;
};
