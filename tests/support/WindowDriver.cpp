/*
 * One repeating timer drives both modes: a tick takes the next step while steps remain, and
 * otherwise looks for a window to answer. A single-shot timer limits a plan's time. Both need a
 * running event loop, the caller's or a modal window's.
 */
#include "WindowDriver.h"

#include <QApplication>

WindowDriver::WindowDriver(QObject *parent)
    : QObject(parent)
{
    connect(&m_poll, &QTimer::timeout, this, &WindowDriver::poll);
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &WindowDriver::giveUp);
}

void WindowDriver::answer(const Plan &plan)
{
    m_steps.clear();
    m_plan = plan;
    m_shown = 0;
    m_current = nullptr;
    m_timedOut = false;
    m_poll.start(m_plan.intervalMs);
    if (m_plan.timeoutMs > 0)
        m_timeout.start(m_plan.timeoutMs);
    else
        m_timeout.stop();
}

void WindowDriver::answer(const Match &match, const QList<Action> &actions)
{
    Plan plan;
    plan.match = match;
    plan.actions = actions;
    answer(plan);
}

void WindowDriver::follow(QList<Step> steps)
{
    m_plan = {};
    m_timeout.stop();
    m_steps = std::move(steps);
    m_poll.start(20);
}

void WindowDriver::stop()
{
    m_poll.stop();
    m_timeout.stop();
}

void WindowDriver::poll()
{
    if (m_busy)
        return;
    if (!m_steps.isEmpty()) {
        takeStep();
        return;
    }
    QWidget *window = m_plan.window ? m_plan.window() : QApplication::activeWindow();
    // Only the last window answered is remembered, so an earlier one that becomes active again
    // counts as new.
    if (!window || window == m_current || !window->isVisible() || (m_plan.match && !m_plan.match(window)))
        return;
    if (m_plan.actions.isEmpty() && !m_plan.beyond) {
        m_poll.stop();
        return;
    }
    m_busy = true;
    m_current = window;
    ++m_shown;
    // Taken off the list before it runs, as the action may call answer() and replace the plan.
    const Action action = m_plan.actions.isEmpty() ? m_plan.beyond : m_plan.actions.takeFirst();
    action(window);
    m_busy = false;
    // remainingTime() is -1 once the timer has stopped: 1500 ms left stays 1500, while -1 or 0
    // gives 2000.
    if (m_plan.timeoutMs > 0 && m_plan.actions.isEmpty())
        m_timeout.start(m_timeout.remainingTime() > 0 ? m_timeout.remainingTime() : 2000);
}

void WindowDriver::takeStep()
{
    if (!m_steps.constFirst().ready())
        return;
    const Step step = m_steps.takeFirst();
    m_busy = true;
    if (step.act)
        step.act();
    m_busy = false;
    // The step just taken may have started a plan, which still needs the ticks.
    if (m_steps.isEmpty() && m_plan.actions.isEmpty() && !m_plan.beyond)
        m_poll.stop();
}

void WindowDriver::giveUp()
{
    m_timedOut = true;
    m_poll.stop();
    if (m_plan.onTimeout)
        m_plan.onTimeout();
}
