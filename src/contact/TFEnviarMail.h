#pragma once

#include "SmtpSender.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;

// Sends the message its opener put in ACBrMail as soon as it is shown, with
// the progress on the gauge, keeps the outcome on screen for one second and
// closes itself. The opener reads enviou afterwards.
class TFEnviarMail : public QDialog
{
    Q_OBJECT

public:
    explicit TFEnviarMail(QWidget *parent = nullptr);

    SmtpSender *ACBrMail;
    bool enviou = false;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormActivate();
    void ACBrMailMailProcess(SmtpSender::Step step);
    void ACBrMailAfterMailProcess();
    void ACBrMailMailException();
    void Timer1Timer();

    QLabel *Label1;
    QProgressBar *Gauge1;
    QTimer *Timer1;
    bool m_activated = false;
    bool m_sending = false;
};
