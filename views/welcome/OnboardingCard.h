#pragma once

#include <QColor>
#include <QWidget>

// One offer of the welcome window: a tinted symbol, a title with its explanation,
// and the control that acts on it at the trailing edge.
class OnboardingCard : public QWidget {
    Q_OBJECT

public:
    // `icon` names a symbol; "bolt.fill" is the one drawn so far.
    OnboardingCard(const QString& icon, const QColor& tint, const QString& title,
                   const QString& description, QWidget* action, QWidget* parent = nullptr);

    QColor tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
};

// The symbol in its 32 × 32 tinted rounded square.
class SymbolBadge : public QWidget {
    Q_OBJECT

public:
    SymbolBadge(const QString& icon, const QColor& tint, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    QColor tint_;
};
