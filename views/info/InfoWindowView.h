#pragma once

#include "views/info/InfoRows.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class InfoRowWidget;
class QPushButton;

// Where the hardware info window reads; tests point these at fixtures.
struct InfoWindowSources {
    QString homePath;                     // empty: the user's home
    std::function<QString()> storageType; // runs off the main thread; empty: probe the system volume
    QStringList systemInformationIds;     // empty: the desktop's usual tools
};

// The hardware info window's content: striped name/value rows with selectable text
// and a button that opens the desktop's system information tool. The chip rows are
// fixed when the view is made; the storage figures are read again each time the
// window appears, the storage type on the background pool. The model is the one
// the metrics server reports, as in its chip description.
class InfoWindowView : public QWidget {
    Q_OBJECT

public:
    using Row = InfoRow;

    using Sources = InfoWindowSources;

    // `measured` says what the chip description's source could tell (the memory kind).
    explicit InfoWindowView(std::optional<ChipInfo> soc, Sources sources = {}, QWidget* parent = nullptr,
                            MeasuredFigures measured = {});

    const std::optional<ChipInfo>& soc() const { return soc_; }
    // The model of a later sample (empty without one): shown from the next appearance
    // on, at once while the window is shown.
    void setModel(const QString& model);
    const InfoFigures& figures() const { return figures_; }
    QList<Row> rows() const { return infoRows(figures_, soc_, measured_); }

    // "Open System Information": the first installed tool, or nothing. The button is
    // shown only while such a tool is installed.
    void openSystemInformation();

Q_SIGNALS:
    // The background probe's answer has arrived.
    void storageTypeLoaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    std::optional<QString> systemInformationApp() const;
    void setStorageType(const QString& type);
    void refreshRows();

    const std::optional<ChipInfo> soc_;
    const MeasuredFigures measured_;
    QString model_;
    Sources sources_;
    InfoFigures figures_;
    QList<InfoRowWidget*> rowWidgets_;
    QPushButton* systemInfoButton_ = nullptr;
};
