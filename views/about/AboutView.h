#pragma once

#include "platform/process/BundleInfo.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class LinkButton;
class QAbstractButton;

// The about window's content: a fixed, dark 500 × 370 panel with the maker's logo,
// the product name and version, links, a short description and the credit for the
// metrics tool.
class AboutView : public QWidget {
    Q_OBJECT

public:
    // The bundle's short version string, or "1.0" when there is none.
    static QString versionText(const std::optional<BundleInfo>& info);
    // versionText() of the running application's folder.
    static QString bundleVersion();

    // `logo` null: the text logo.
    explicit AboutView(const QString& appVersion = bundleVersion(), const QImage& logo = defaultLogo(),
                       QWidget* parent = nullptr);

    QString appVersion() const { return appVersion_; }

    static QImage defaultLogo();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString appVersion_;
};
