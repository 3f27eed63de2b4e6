#include "views/info/InfoWindow.h"

#include "views/info/InfoWindowView.h"
#include "platform/widgets/WindowRoles.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {

QWidget* createInfoWindow(const ServerSample* sample)
{
    auto* view = new InfoWindowView(sample ? sample->soc : std::nullopt, {}, nullptr,
                                    sample ? sample->measured : MeasuredFigures{});
    if (sample)
        view->setGpus(sample->gpus);
    view->setWindowTitle(QStringLiteral("Hardware Info"));
    // Titled, closable and resizable; not minimisable. Closing only hides it.
    view->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    WindowRoles::markAsFrame(view);
    view->resize(420, 300);
    const QWidget* active = QApplication::activeWindow();
    if (QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), view->size());
        frame.moveCenter(screen->availableGeometry().center());
        view->move(frame.topLeft());
    }
    return view;
}

} // namespace

void openInfoWindow(QPointer<QWidget>& window, const ServerSample* sample, bool floating)
{
    if (!window)
        window = createInfoWindow(sample);
    // The chip rows stay those of the first opening; the model is the latest sample's.
    if (auto* view = qobject_cast<InfoWindowView*>(window.data())) {
        view->setModel(sample && sample->soc ? sample->soc->macModel : QString());
        view->setVolume(sample ? sample->disk : std::nullopt);
        view->setGpus(sample ? sample->gpus : std::vector<GpuInfo>{});
    }
    // The level follows "Always on Top" at each opening; changing the flag re-creates
    // the native window, so keep its place.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != floating) {
        const QPoint place = window->pos();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, floating);
        window->move(place);
    }
    window->show();
    window->raise();
    window->activateWindow();
}
