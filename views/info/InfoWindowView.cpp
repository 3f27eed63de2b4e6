/*
 * Builds the hardware window, a scrolling list of rows above a button, and keeps the rows in step
 * with what it is given. The setters store the latest data, load() copies the model and volume
 * into figures_ each time the window is shown, and refreshRows() fits the row widgets to rows(). A
 * change to figures_ shows only once refreshRows() has run.
 */
#include "views/info/InfoWindowView.h"

#include "views/info/InfoRowWidget.h"
#include "platform/session/DesktopApps.h"
#include "platform/session/SystemInformationApp.h"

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
        // The temporary painter ends with this statement. The colour is read at each paint, so it
        // follows the palette.
        QPainter(this).fillRect(rect(), line);
    }
};

} // namespace

// model_ reads soc_, not the parameter that was moved from. Members are initialised in the order
// of their declaration, so soc_ must be declared before model_.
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
    listLayout_ = new QVBoxLayout(list);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    // Takes up the spare height below the rows, which keeps them at the top; refreshRows() inserts
    // in front of it.
    listLayout_->addStretch(1);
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

    // Needs listLayout_, so it comes after the list is built.
    refreshRows();
}

// Ids given in the sources replace the default ones. An empty result hides the button in load().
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
    // Looked up again at the click, as the app may have gone since the window was shown; then
    // nothing happens.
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

    showVolume();
    refreshRows();
}

// While the window is hidden the model is only stored, and load() puts it into the figures at the
// next showing. setVolume() works the same way.
void InfoWindowView::setModel(const QString& model)
{
    model_ = model;
    if (isVisible()) {
        figures_.modelID = model_.isEmpty() ? QStringLiteral("—") : model_;
        refreshRows();
    }
}

void InfoWindowView::setVolume(const std::optional<HomeVolume>& volume)
{
    volume_ = volume;
    if (isVisible()) {
        showVolume();
        refreshRows();
    }
}

void InfoWindowView::setGpus(const std::vector<GpuInfo>& gpus)
{
    // Goes straight into the figures, hidden or not, as load() has no step that would copy the
    // GPUs later.
    figures_.gpus = gpus;
    refreshRows();
}

void InfoWindowView::showVolume()
{
    // Without a volume both sizes become 0 and the type a dash, so figures of an earlier volume
    // don't linger. The caller has to refresh the rows afterwards.
    figures_.storageFreeGB = volume_ ? static_cast<double>(volume_->freeBytes) / bytesPerGiB : 0;
    figures_.storageTotalGB = volume_ ? static_cast<double>(volume_->totalBytes) / bytesPerGiB : 0;
    figures_.storageType = volume_ ? storageTypeText(volume_->medium) : QStringLiteral("\u2014");
}

// Reuses widgets by position and only adds or deletes at the end. When one GPU of two goes, the
// last widget is deleted and the others take on the new texts.
void InfoWindowView::refreshRows()
{
    const QList<Row> current = rows();
    // A row for each: GPUs may come and go between openings.
    while (rowWidgets_.size() > current.size())
        delete rowWidgets_.takeLast();
    while (rowWidgets_.size() < current.size()) {
        auto* row = new InfoRowWidget(static_cast<int>(rowWidgets_.size()), listLayout_->parentWidget());
        // With three rows the stretch is item 3; inserting at 3 puts the new row there and pushes
        // the stretch to 4. The same count, passed as the row's index, keeps the stripes
        // alternating.
        listLayout_->insertWidget(static_cast<int>(rowWidgets_.size()), row);
        rowWidgets_.append(row);
    }
    for (qsizetype i = 0; i < current.size(); ++i)
        rowWidgets_[i]->setRow(current[i]);
}
