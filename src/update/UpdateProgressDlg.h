#pragma once

#include "controls/CTouchButton.h"

#include <QBrush>
#include <QDialog>

// The update download's progress, skinned as the confirmation dialog is: a
// fixed-size window centred on the login window, with the download's size in
// megabytes, a bar, the percentage, and 取消. Escape, 取消, the close button
// and the window manager's close all cancel.
class UpdateProgressDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize kSize{430, 183};

    explicit UpdateProgressDlg(QWidget* parent);
    ~UpdateProgressDlg() override;

    // `total` 0 or less: not known yet.
    void SetProgress(qint64 received, qint64 total);

    // What the dialog shows, for tests and accessibility.
    QString SizeText() const { return m_strSize; }
    int Percent() const { return m_nPercent; }

    static QString WaitText();

Q_SIGNALS:
    void canceled();

public Q_SLOTS:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawBar(QPainter& painter) const;

    CTouchButton m_btnClose;
    CTouchButton m_btnCancel;
    QBrush m_brush;
    QString m_strSize;
    int m_nPercent = -1;
};
