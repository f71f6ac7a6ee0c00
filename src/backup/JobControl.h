#pragma once

#include <QString>
#include <atomic>
#include <functional>

// Between a long job running on a thread of its own and the window that shows
// it: the job reports how far it got, the window asks it to stop.
class JobControl
{
public:
    using Report = std::function<void(int percent, const QString &step)>;
    explicit JobControl(Report report = {}) : m_report(std::move(report)) {}

    void report(int percent, const QString &step) const
    {
        if (m_report)
            m_report(percent, step);
    }
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

private:
    Report m_report;
    std::atomic<bool> m_cancelled{false};
};
