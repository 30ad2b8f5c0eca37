#pragma once

#include "controls/CTouchButton.h"

#include <QBrush>
#include <QDialog>

// A small skinned OK/Cancel question. It shows no text of its own: the question
// is part of its background picture. OK answers Accepted; Cancel, the close
// button and Escape answer Rejected.
class CCheckDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kCloseButtonId = 1001;
    static constexpr QSize kSize{430, 183};

    explicit CCheckDlg(QWidget* parent = nullptr);
    ~CCheckDlg() override;

    int DoModal() { return exec(); }

    CTouchButton m_btnClose;
    CTouchButton m_btnOk;
    CTouchButton m_btnCancel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInitDialog();

    QBrush m_brush;
};
