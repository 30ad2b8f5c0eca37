#include "controls/ExitQuestion.h"

#include "app/Texts.h"
#include "controls/WindowCentring.h"

#include <QMessageBox>
#include <QPointer>

bool AskExitQuestion(QWidget* owner)
{
    QPointer<QMessageBox> question =
        new QMessageBox(QMessageBox::NoIcon, QStringLiteral("关闭提示"),
                        QStringLiteral("是否退出%1？").arg(Texts::Text(Texts::ProductTitle)),
                        QMessageBox::Yes | QMessageBox::No, owner);
    question->setObjectName(QStringLiteral("exitQuestion"));
    question->setDefaultButton(QMessageBox::Yes);
    question->setEscapeButton(QMessageBox::No);
    // The tray and the other windows stay usable while it waits.
    question->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    CentreWhenShown(question);
    const int answer = question->exec();
    // The owner may have gone while the question waited (the client ended).
    delete question;
    return answer == QMessageBox::Yes;
}
