#pragma once

#include <QString>
#include <QWidget>

class QLayout;
class QLabel;

// The section look both settings tabs share: a small dimmed title over a softly
// tinted rounded card.
namespace SettingsStyle {

// The section title: 11 px semibold, dimmed, 10 px above and 4 px below.
QWidget* groupHeader(const QString& title);
// Small print inside a card: caption size, wrapped.
QLabel* caption(const QString& text = {});
// A card around `content`: 10 px inside, full width, 2 px below.
QWidget* group(QLayout* content);
// The vertical stack of one tab: 16 px around, rows packed at the top.
QWidget* tabPage(const QList<QWidget*>& rows);

} // namespace SettingsStyle

// The card's background: gray at 8 % in a rounded rectangle of radius 8.
class SettingsCard : public QWidget {
    Q_OBJECT

public:
    explicit SettingsCard(QLayout* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
