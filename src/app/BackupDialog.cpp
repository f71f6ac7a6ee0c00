/*
 * A modal window that runs one BackgroundJob. The job's progress drives the label and the bar, and
 * its end accepts the dialog, so run() blocks in exec() until the work is done. While the job
 * runs, the button, closing the window and Esc all become a request to cancel.
 */
#include "BackupDialog.h"

#include "WindowFrame.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

BackupDialog::BackupDialog(const QString &title, const QString &stopCaption, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BackupDialog"));
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumWidth(440);
    auto *layout = new QVBoxLayout(this);
    LEtapa = new QLabel(this);
    LEtapa->setObjectName(QStringLiteral("LEtapa"));
    layout->addWidget(LEtapa);
    PBProgresso = new QProgressBar(this);
    PBProgresso->setObjectName(QStringLiteral("PBProgresso"));
    PBProgresso->setRange(0, 100);
    layout->addWidget(PBProgresso);
    BBParar = new QPushButton(stopCaption, this);
    BBParar->setObjectName(QStringLiteral("BBParar"));
    layout->addWidget(BBParar, 0, Qt::AlignRight);
    WindowFrame::enterPressesFocusedButton(this);

    connect(BBParar, &QPushButton::clicked, this, &BackupDialog::stop);
    connect(&m_job, &BackgroundJob::progressed, this, [this](int percent, const QString &step) {
        PBProgresso->setValue(percent);
        LEtapa->setText(step);
    });
    // Accepting ends exec() in run(), which is the normal way out.
    connect(&m_job, &BackgroundJob::finished, this, &QDialog::accept);
}

std::optional<BackupError> BackupDialog::run(BackgroundJob::Work work)
{
    m_job.start(std::move(work));
    exec();
    // Still running after exec() means the loop ended some other way. Cancelling and waiting keeps
    // the job from outliving the dialog.
    if (m_job.isRunning()) {
        // Every event loop ends when the program is told to end.
        m_interrupted = true;
        m_job.cancel();
        m_job.wait();
    }
    return m_job.failure();
}

void BackupDialog::stop()
{
    m_job.cancel();
    // Disabling the button means the stop is asked for only once from it; the label shows it is
    // under way.
    BBParar->setEnabled(false);
    LEtapa->setText(QStringLiteral("Parando..."));
}

void BackupDialog::closeEvent(QCloseEvent *event)
{
    // The window goes only once the work has ended; closing it asks the work to stop.
    if (m_job.isRunning()) {
        stop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void BackupDialog::reject()
{
    // Esc while the work runs stops it instead of closing the window.
    if (m_job.isRunning())
        stop();
    else
        QDialog::reject();
}
