/*
 * Offers a check box for each catalogue figure that can appear in the label, a separator picker
 * and a preview. A user's change goes through the constructor's edit helper, which hands the
 * changed settings to the manager and saves them. The manager's settingsChanged signal leads to
 * refresh, which sets the controls and composes the preview again. While refresh runs, showing_
 * makes edit ignore the signals its own changes set off; without it, showing settings would store
 * them again.
 */
#include "views/settings/PanelTab.h"

#include "figures/Catalogue.h"
#include "panel/PanelManager.h"
#include "engine/SystemMonitor.h"
#include "platform/widgets/TextStyle.h"
#include "views/settings/SettingsPreview.h"
#include "views/settings/SettingsStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QScopedValueRollback>
#include <QVBoxLayout>

PanelTab::PanelTab(PanelManager* menuBar, QWidget* parent) : QWidget(parent), menuBar_(menuBar)
{
    // A user's edit: change the manager's value in place, then store it. The controls'
    // state changes count (clicks, keys and assistive tools' actions alike), except
    // those made here to show the manager's settings.
    const auto edit = [this](auto change) {
        if (!menuBar_ || showing_)
            return;
        LabelSettings s = menuBar_->settings();
        change(s);
        // The manager must have the new settings first, since saveSettings is given none and
        // stores what the manager holds.
        menuBar_->setSettings(s);
        menuBar_->saveSettings();
    };

    auto* flags = new QVBoxLayout;
    flags->setSpacing(8);
    // In the label's own order.
    for (const FigureSpec& row : Catalogue::all()) {
        // Figures without a label entry get no box, so a box's index can differ from its place in
        // the catalogue. boxFigures_ keeps the match.
        if (!row.label)
            continue;
        // A string_view need not end in a null character, so its length is passed along.
        const std::string_view text = row.label->settingsText;
        auto* box = new QCheckBox(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        const Figure figure = row.id;
        connect(box, &QCheckBox::toggled, this, [edit, figure](bool on) {
            edit([&](LabelSettings& s) { s.show(figure) = on; });
        });
        flags->addWidget(box);
        checkBoxes_ << box;
        boxFigures_.push_back(figure);
    }

    auto* separatorRow = new QVBoxLayout;
    separator_ = new QComboBox;
    separator_->setAccessibleName(QStringLiteral("Separator"));
    for (StatSeparator sep : StatSeparators::all)
        separator_->addItem(StatSeparators::label(sep), static_cast<int>(sep));
    separator_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Connected only after the items are in: adding the first one moves the index from -1 to 0,
    // which would otherwise count as an edit and save the first separator.
    connect(separator_, &QComboBox::currentIndexChanged, this, [this, edit](int index) {
        // With no current item the index is -1; its empty data would read as 0 and pass for a real
        // separator.
        if (index < 0)
            return;
        const auto sep = static_cast<StatSeparator>(separator_->itemData(index).toInt());
        edit([&](LabelSettings& s) { s.separator = sep; });
    });
    separatorRow->addWidget(separator_, 0, Qt::AlignLeft);

    auto* previewRow = new QVBoxLayout;
    preview_ = new QLabel;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(TextStyle::body);
    preview_->setFont(mono);
    TextStyle::makeSecondary(preview_);
    preview_->setWordWrap(true);
    previewRow->addWidget(preview_);

    // The picker shows no label of its own, but screen readers here name a combo box
    // by the label it is the buddy of.
    auto* pickerLabel = new QLabel(QStringLiteral("Separator"));
    pickerLabel->setBuddy(separator_);
    // An explicit hide keeps the label unseen when the window is shown.
    pickerLabel->hide();
    separatorRow->addWidget(pickerLabel);
    QWidget* separatorHeader = SettingsStyle::groupHeader(QStringLiteral("Separator"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsStyle::tabPage({
        SettingsStyle::groupHeader(QStringLiteral("Show in Panel")),
        SettingsStyle::group(flags),
        separatorHeader,
        SettingsStyle::group(separatorRow),
        SettingsStyle::groupHeader(QStringLiteral("Preview")),
        SettingsStyle::group(previewRow),
    }));

    if (menuBar_)
        connect(menuBar_, &PanelManager::settingsChanged, this, &PanelTab::refresh);
    refresh();
}

void PanelTab::refresh()
{
    if (!menuBar_)
        return;
    const LabelSettings& s = menuBar_->settings();
    // Puts the earlier value back on every way out, so the controls cannot be left deaf to the
    // user.
    const QScopedValueRollback<bool> showing(showing_, true);
    // Both lists were filled side by side in the constructor, so one index serves both.
    for (int i = 0; i < checkBoxes_.size(); ++i)
        checkBoxes_[i]->setChecked(s.show(boxFigures_[static_cast<std::size_t>(i)]));
    // The lookup goes by the stored value and not by position, so the order of the items is free
    // to change.
    separator_->setCurrentIndex(separator_->findData(static_cast<int>(s.separator)));
    preview_->setText(SettingsPreview::previewLabel(s));
}
