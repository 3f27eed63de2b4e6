#pragma once

#include "views/info/InfoRows.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class InfoRowWidget;
class QPushButton;
class QVBoxLayout;

// Where the hardware info window looks for the desktop's tools; tests name their own.
struct InfoWindowSources {
    QStringList systemInformationIds; // empty: the desktop's usual tools
};

// The hardware info window's content: striped name/value rows with selectable text
// and a button that opens the desktop's system information tool. The chip rows are
// fixed when the view is made; the model and the home volume (its size, free space
// and medium) are those of the latest sample, as the metrics server reports them.
class InfoWindowView : public QWidget {
    Q_OBJECT

public:
    using Row = InfoRow;

    using Sources = InfoWindowSources;

    // `measured` says what the chip description's source could tell (the memory kind).
    explicit InfoWindowView(std::optional<ChipInfo> soc, Sources sources = {}, QWidget* parent = nullptr,
                            MeasuredFigures measured = {});

    const std::optional<ChipInfo>& soc() const { return soc_; }
    // The model and home volume of a later sample (empty, none without one): shown
    // from the next appearance on, at once while the window is shown.
    void setModel(const QString& model);
    void setVolume(const std::optional<HomeVolume>& volume);
    void setGpus(const std::vector<GpuInfo>& gpus);
    const InfoFigures& figures() const { return figures_; }
    QList<Row> rows() const { return infoRows(figures_, soc_, measured_); }

    // "Open System Information": the first installed tool, or nothing. The button is
    // shown only while such a tool is installed.
    void openSystemInformation();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    std::optional<QString> systemInformationApp() const;
    void showVolume();
    void refreshRows();

    const std::optional<ChipInfo> soc_;
    const MeasuredFigures measured_;
    QString model_;
    std::optional<HomeVolume> volume_;
    Sources sources_;
    InfoFigures figures_;
    QList<InfoRowWidget*> rowWidgets_;
    QVBoxLayout* listLayout_ = nullptr;
    QPushButton* systemInfoButton_ = nullptr;
};
