#pragma once

#include "PeriodReports.h"

#include <QDialog>

class DateBox;
class QComboBox;
class QLabel;
class QPushButton;

// The period reports window: the user picks one of the five reports and a
// period, and "&Gerar" shows the report in the preview, from which it prints.
class TFUntRelatorio : public QDialog
{
    Q_OBJECT
public:
    TFUntRelatorio(Database *db, Transaction *tr, QWidget *parent = nullptr);

    QLabel *PTitulo;
    QComboBox *CBRel;
    DateBox *edtDtInicial;
    DateBox *edtDtFinal;
    QPushButton *BBGerar;

    PeriodReports relatorios;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormActivate();
    void edtDtInicialExit();
    void BBGerarClick();

    bool m_activated = false;
};
