// Loaded with LD_PRELOAD into the installed program by the clean-install
// checks: names every window the program shows, and once the login window is
// up, tells what the program found of what it loads at run time (Qt's
// Portuguese texts, the fonts, the image formats), saves the window's picture
// (to $LUMAREL_PROBE_PICTURE) and leaves the way a user does, with "Sair".
// The program itself is not changed in any way.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace {

void leaveLogin(QWidget *login)
{
    QTextStream out(stdout);
    out << "login:";
    for (const QLabel *label : login->findChildren<QLabel *>())
        out << " \"" << label->text() << '"';
    for (const QAbstractButton *button : login->findChildren<QAbstractButton *>())
        out << " [" << button->text() << ']';
    out << Qt::endl;
    out << "qt texts: Yes=" << QCoreApplication::translate("QPlatformTheme", "&Yes") << Qt::endl;
    out << "font: Arial=" << QFontInfo(QFont(QStringLiteral("Arial"))).family() << Qt::endl;
    out << "image formats:";
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        out << ' ' << format;
    out << Qt::endl;
    const QString picture = qEnvironmentVariable("LUMAREL_PROBE_PICTURE");
    if (!picture.isEmpty() && !login->grab().toImage().save(picture))
        out << "could not save " << picture << Qt::endl;
    if (auto *sair = login->findChild<QAbstractButton *>(QStringLiteral("BBSair")))
        sair->click();
}

class WindowProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            if (window->isWindow()) {
                QTextStream(stdout) << "window: " << window->objectName() << " \"" << window->windowTitle() << '"'
                                    << Qt::endl;
                // Once shown and laid out: the button is pressed from the login's own loop.
                if (window->objectName() == QLatin1String("TFUntLogin"))
                    QTimer::singleShot(0, window, [window] { leaveLogin(window); });
            }
        }
        return false;
    }
};

void install()
{
    QCoreApplication::instance()->installEventFilter(new WindowProbe(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
