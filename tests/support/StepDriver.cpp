/*
 * Polls the first step's condition and runs its action once that holds, in list order.
 */
#include "StepDriver.h"

StepDriver::StepDriver(QList<Step> steps, QObject *parent)
    : QObject(parent)
    , m_steps(std::move(steps))
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &StepDriver::poll);
    m_timer.start();
}

void StepDriver::poll()
{
    if (m_steps.isEmpty()) {
        m_timer.stop();
        return;
    }
    if (!m_steps.constFirst().ready())
        return;
    // Removed before acting, so a poll from an event loop inside act() meets the next step.
    const Step step = m_steps.takeFirst();
    if (step.act)
        step.act();
}
