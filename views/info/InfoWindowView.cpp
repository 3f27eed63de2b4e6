#include "views/info/InfoWindowView.h"

#include "views/info/InfoRowWidget.h"
#include "platform/events/BackgroundPool.h"
#include "platform/session/DesktopApps.h"
#include "platform/events/MainQueue.h"
#include "platform/system/StorageMedium.h"
#include "platform/session/SystemInformationApp.h"
#include "platform/files/UserFiles.h"
#include "platform/system/VolumeSpace.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// A one-pixel divider in a faint shade of the text colour, light or dark.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.15f);
        QPainter(this).fillRect(rect(), line);
    }
};

} // namespace

InfoWindowView::InfoWindowView(std::optional<ChipInfo> soc, Sources sources, QWidget* parent,
                               MeasuredFigures measured)
    : QWidget(parent), soc_(std::move(soc)), measured_(measured), model_(soc_ ? soc_->macModel : QString()),
      sources_(std::move(sources))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(200);
    // The rows are the stops; the list scrolls to the one with focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget(scroll);
    list->setAccessibleName(QStringLiteral("Hardware"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    const QList<Row> initial = rows();
    for (int i = 0; i < initial.size(); ++i) {
        auto* row = new InfoRowWidget(i, list);
        rowWidgets_.append(row);
        listLayout->addWidget(row);
    }
    listLayout->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    layout->addWidget(new Hairline(this));

    systemInfoButton_ = new QPushButton(QStringLiteral("Open System Information"), this);
    systemInfoButton_->setAccessibleDescription(QStringLiteral("Opens the desktop's system information tool"));
    connect(systemInfoButton_, &QPushButton::clicked, this, &InfoWindowView::openSystemInformation);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 8, 0, 8);
    buttonRow->addStretch(1);
    buttonRow->addWidget(systemInfoButton_);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);

    refreshRows();
}

std::optional<QString> InfoWindowView::systemInformationApp() const
{
    const QStringList ids =
        sources_.systemInformationIds.isEmpty() ? systemInformationAppIds() : sources_.systemInformationIds;
    if (const auto app = findDesktopApp(ids))
        return app->id;
    return std::nullopt;
}

void InfoWindowView::openSystemInformation()
{
    if (const auto app = systemInformationApp())
        launchDesktopApp(*app);
}

void InfoWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window coming back from the minimised state has not newly appeared.
    if (!event->spontaneous())
        load();
}

void InfoWindowView::load()
{
    // A button that would do nothing is not offered, as the dashboard does with its monitor button.
    systemInfoButton_->setVisible(systemInformationApp().has_value());

    figures_.modelID = model_.isEmpty() ? QStringLiteral("—") : model_;

    const QString home = sources_.homePath.isEmpty() ? homeDirectory() : sources_.homePath;
    if (const auto space = volumeSpace(home)) {
        constexpr double gib = 1024.0 * 1024.0 * 1024.0;
        figures_.storageFreeGB = static_cast<double>(space->freeBytes) / gib;
        figures_.storageTotalGB = static_cast<double>(space->totalBytes) / gib;
    }
    refreshRows();

    // sysfs reads can stall on a busy or sleeping disk: off the main thread, and the
    // answer is dropped if the window is gone by then.
    // The type is the system volume's, as the size is the home volume's: the two are
    // the same volume on most machines.
    std::function<QString()> probe = sources_.storageType;
    if (!probe)
        probe = [] { return storageTypeText(storageMediumOfPath(QStringLiteral("/"))); };
    const QPointer<InfoWindowView> weak(this);
    utilityPool()->start([weak, probe = std::move(probe)] {
        const QString type = probe();
        runOnMain(weak, [type](InfoWindowView* view) { view->setStorageType(type); });
    });
}

void InfoWindowView::setModel(const QString& model)
{
    model_ = model;
    if (isVisible()) {
        figures_.modelID = model_.isEmpty() ? QStringLiteral("—") : model_;
        refreshRows();
    }
}

void InfoWindowView::setStorageType(const QString& type)
{
    figures_.storageType = type;
    refreshRows();
    Q_EMIT storageTypeLoaded();
}

void InfoWindowView::refreshRows()
{
    const QList<Row> current = rows();
    for (qsizetype i = 0; i < current.size() && i < rowWidgets_.size(); ++i)
        rowWidgets_[i]->setRow(current[i]);
}
