#pragma once

class QWidget;

// The exit question that every window of the client asks before the client
// ends: "是否退出Solvane极速登录器？" ("…登录器 (2)？" in the second client) with
// 是 and 否, 是 being the answer Enter gives; its close button answers 否.
// Modal to `owner`'s window only, centred on it. True when the player answered 是.
bool AskExitQuestion(QWidget* owner);
