#include "controls/ExitQuestion.h"

#include "app/ClientSlot.h"
#include "controls/WindowCentring.h"
#include "platform/TaskbarHint.h"

#include <QMessageBox>
#include <QPointer>

bool AskExitQuestion(QWidget* owner)
{
    QPointer<QMessageBox> question = new QMessageBox(
        QMessageBox::NoIcon, ClientSlot::Titled(QStringLiteral("关闭提示")),
        QStringLiteral("是否退出%1？").arg(ClientSlot::ClientName()), QMessageBox::Yes | QMessageBox::No,
        owner,
        // A question: it can be closed (as 否), not minimised or maximised.
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    question->setObjectName(QStringLiteral("exitQuestion"));
    question->setDefaultButton(QMessageBox::Yes);
    question->setEscapeButton(QMessageBox::No);
    // The tray and the other windows stay usable while it waits.
    question->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    CentreWhenShown(question);
    KeepOffTaskbarWhenOwned(question);
    const int answer = question->exec();
    // The owner may have gone while the question waited (the client ended).
    delete question;
    return answer == QMessageBox::Yes;
}
