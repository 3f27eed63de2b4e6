/*
 * Builds the about panel once, in its constructor, as a column of centred rows: logo, title with
 * links, description, site link and, for an outside metrics tool, a divider and a credit. Small
 * helpers supply the fonts, the coloured labels and the centred rows. The version text is a
 * constructor argument, by default read from the application's bundle. The links and the logo
 * handle their own clicks, and painting only fills the background.
 */
#include "views/about/AboutView.h"

#include "BuildSettings.h"
#include "views/about/LinkButton.h"
#include "views/about/LogoButton.h"
#include "platform/widgets/BundleImage.h"
#include "engine/MetricsServer.h"
#include "platform/process/ProductDescription.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QColor background = QColor::fromRgbF(0.059f, 0.059f, 0.059f);
const QColor dimmedText = QColor::fromRgbF(0.6f, 0.6f, 0.6f);
const QColor bodyText = QColor::fromRgbF(0.78f, 0.78f, 0.78f);

QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The colour is set in the label's own palette, so it wins over the white that the view's palette
// hands down.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

// A row of widgets centred across the window, `spacing` apart.
QHBoxLayout* centredRow(int spacing, int top)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->setContentsMargins(0, top, 0, 0);
    row->addStretch(1);
    return row;
}

// Balances the stretch that centredRow() put first; without it the widgets would be pushed to the
// end of the row. Call it after the last widget is added.
void finish(QHBoxLayout* row)
{
    row->addStretch(1);
}

} // namespace

// A bundle that was read but has an empty version string also gets "1.0".
QString AboutView::versionText(const std::optional<BundleInfo>& info)
{
    if (info && !info->shortVersion.isEmpty())
        return info->shortVersion;
    return QStringLiteral("1.0");
}

QString AboutView::bundleVersion()
{
    return versionText(readBundleInfo(applicationBundlePath()));
}

QImage AboutView::defaultLogo()
{
    return bundleImage(QStringLiteral("harrowfen"));
}

AboutView::AboutView(const QString& appVersion, const QImage& logo, QWidget* parent)
    : QWidget(parent), appVersion_(appVersion)
{
    // The rows below count on this width: the 420 px text leaves (500 - 420) / 2 = 40 px at each
    // side, the same as the divider's margins.
    setFixedSize(500, 370);
    // The window is dark whatever the desktop's palette.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, background);
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* logoRow = centredRow(0, 32);
    logoRow->addWidget(new LogoButton(logo, QString::fromUtf8(BuildSettings::makerSiteURL), this));
    finish(logoRow);
    column->addLayout(logoRow);

    auto* titleRow = centredRow(6, 18);
    titleRow->addWidget(label(QStringLiteral("Brimlo ") + appVersion_, systemFont(13, QFont::DemiBold),
                              Qt::white, this));
    titleRow->addWidget(label(QStringLiteral("-"), systemFont(13), dimmedText, this));
    titleRow->addWidget(new LinkButton(QStringLiteral("GitHub"),
                                       QString::fromUtf8(BuildSettings::productRepositoryURL), this));
    titleRow->addWidget(new LinkButton(QStringLiteral("Ko-fi"), QString::fromUtf8(BuildSettings::donationURL), this));
    finish(titleRow);
    column->addLayout(titleRow);

    // 12 px text with 3 px between the lines, in a 420 px column.
    const QString description = productDescription();
    const QFont bodyFont = systemFont(12);
    auto* text = label(QString(), bodyFont, bodyText, this);
    text->setTextFormat(Qt::RichText);
    // The description is escaped, so a "<" or "&" in it shows as typed, and it is put in last, so
    // a "%1" in it stays as it is. A line spacing of 15 gives a line height of 18 px.
    text->setText(QStringLiteral("<div style=\"line-height:%1px\">%2</div>")
                      .arg(QFontMetrics(bodyFont).lineSpacing() + 3)
                      .arg(description.toHtmlEscaped()));
    // The plain text, so that assistive tools do not get the markup.
    text->setAccessibleName(description);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    text->setFixedWidth(420);
    auto* textRow = centredRow(0, 16);
    textRow->addWidget(text);
    finish(textRow);
    column->addLayout(textRow);

    auto* siteRow = centredRow(0, 12);
    auto* site = new LinkButton(QString::fromUtf8(BuildSettings::makerSiteLabel),
                                QString::fromUtf8(BuildSettings::makerSiteURL), this);
    site->setFont(systemFont(12));
    siteRow->addWidget(site);
    finish(siteRow);
    column->addLayout(siteRow);

    // The credit goes to the outside tool where Brimlo uses one; its own server needs none.
    if (MetricsServer::isOutsideTool()) {
        auto* divider = new QWidget(this);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette line = divider->palette();
        // White at 8% over the background: 0.059 + 0.08 × 0.941 is about 0.134, a faint grey line.
        line.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.08f).toRgb());
        divider->setPalette(line);
        auto* dividerRow = new QHBoxLayout;
        dividerRow->setContentsMargins(40, 20, 40, 0);
        dividerRow->addWidget(divider);
        column->addLayout(dividerRow);

        const QFont small = systemFont(11);
        auto* creditRow = centredRow(4, 14);
        creditRow->addWidget(label(QStringLiteral("Uses"), small, dimmedText, this));
        auto* tool = new LinkButton(MetricsServer::name(), MetricsServer::page().toString(), this);
        tool->setFont(small);
        creditRow->addWidget(tool);
        creditRow->addWidget(label(QStringLiteral("by quellmar, MIT licensed."), small, dimmedText, this));
        finish(creditRow);
        column->addLayout(creditRow);
    }

    // Takes the height left over, so the rows stay packed at the top with or without the credit.
    column->addStretch(1);
}

// The palette alone would fill only a top-level window; filling here keeps the panel dark as a
// child widget too.
void AboutView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), background);
}
