#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "WindowDriver.h"

class TForm_MessageBox;

// The exit question answered the way a user does, once it is on screen and has the focus:
// `driver.answer(ExitQuestion::answers({ExitQuestion::keys(QStringLiteral("Escape"))}))`.
namespace ExitQuestion {

using Action = std::function<void(TForm_MessageBox *)>;

// A plan for WindowDriver: `actions` run on each question that appears, in turn; questions beyond
// the list are cancelled with Escape; after `timeoutMs` the driver gives up and cancels the question.
WindowDriver::Plan answers(const QList<Action> &actions, int timeoutMs = 15000);

// Actions: keys through the real X keyboard (xdotool syntax), or a real click on a button.
Action keys(const QString &xdotoolKeys);
Action clickOk();
Action clickCancel();

} // namespace ExitQuestion
