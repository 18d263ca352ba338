#pragma once

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

// Steps run from a timer, so they go on inside whatever dialog loop the program is waiting in:
// each step waits for its condition, then acts once. They start at once.
class StepDriver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StepDriver)

public:
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    explicit StepDriver(QList<Step> steps, QObject *parent = nullptr);

    bool done() const { return m_steps.isEmpty(); }
    qsizetype left() const { return m_steps.size(); }

private:
    void poll();

    QTimer m_timer;
    QList<Step> m_steps;
};
