#pragma once

#include <QObject>
#include <QTimer>
#include <QVariant>

class PictureBox;
class Query;

// A product's photo in its area, read once the program is idle again: the
// list or the item that made the product current is painted first, and a
// product that another replaces before then never has its photo read (a
// server sends a photo of a hundred kilobytes over several round trips).
class DeferredPhoto : public QObject
{
    Q_OBJECT
public:
    // The photo is read through the statement holder given (ProductPhoto::show).
    DeferredPhoto(Query *consulta, PictureBox *area, QObject *parent);

    // Clears the area now; the product's photo follows. A null code leaves it blank.
    void show(const QVariant &productCode);
    // Forgets a photo not read yet: the area was cleared or given another picture.
    void cancel() { m_timer.stop(); }

private:
    void read();

    Query *m_consulta;
    PictureBox *m_area;
    QVariant m_code;
    QTimer m_timer;
};
