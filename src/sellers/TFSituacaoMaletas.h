#pragma once

#include "KitSituation.h"

#include <QDialog>

class DataGrid;
class QLabel;
class QPushButton;

// "Situação das maletas": every kit with what its seller holds and since when,
// oldest supply first, the overdue ones marked; the chosen kit's statement and
// summary; the list on paper.
class TFSituacaoMaletas : public QDialog
{
    Q_OBJECT
public:
    TFSituacaoMaletas(Database *db, Transaction *tr, QWidget *parent = nullptr);

    QLabel *PTitulo;
    QLabel *LPrazo;
    DataGrid *DBGSituacao;
    QPushButton *BBExtrato;
    QPushButton *BBCopiar;
    QPushButton *BBImprimir;
    QPushButton *bbSair;

    KitSituation situacao;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void abrirdb();
    QVariant kit() const;
    void BBExtratoClick();
    void BBCopiarClick();
    void BBImprimirClick();

    Database *m_db;
    Transaction *m_tr;
    bool m_ativada = false;
};
