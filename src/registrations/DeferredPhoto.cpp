/*
 * Defers a photo read with a zero-interval single-shot timer, which fires once pending events are
 * handled. Restarting the timer on each show means that only the last code given is read.
 */
#include "DeferredPhoto.h"

#include "PictureBox.h"
#include "ProductPhoto.h"

DeferredPhoto::DeferredPhoto(Query *consulta, PictureBox *area, QObject *parent)
    : QObject(parent), m_consulta(consulta), m_area(area)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &DeferredPhoto::read);
}

void DeferredPhoto::show(const QVariant &productCode)
{
    m_area->clearPicture();
    m_code = productCode;
    if (productCode.isNull())
        m_timer.stop();
    else
        m_timer.start();
}

void DeferredPhoto::read() { ProductPhoto::show(*m_consulta, m_code, *m_area); }
