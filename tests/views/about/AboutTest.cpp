/*
 * Checks the About view's version text, links, logo and description, and the one window that holds
 * the view. Most tests build the view directly from a version and an image and find its widgets by
 * type or text. Clicks end in AddressCatcher, which replaces the desktop's URL handlers while it
 * lives, so no browser starts. The window test needs a process in which the About window hasn't
 * been opened yet.
 */
#include "support/QtPrinters.h"
#include "support/TestPaths.h"

#include "BuildSettings.h"
#include "views/about/AboutView.h"
#include "views/about/AboutWindowHelper.h"
#include "views/about/LinkButton.h"
#include "views/about/LogoButton.h"
#include "platform/widgets/BundleImage.h"
#include "platform/process/ProductDescription.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

// Stands in for the desktop's browser: every address handed to it is kept.
class AddressCatcher : public QObject {
    Q_OBJECT

public:
    AddressCatcher()
    {
        // ftp and file are caught too, so that an address which should have been refused would be
        // recorded instead of reaching the desktop.
        for (const char* scheme : {"http", "https", "ftp", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~AddressCatcher() override
    {
        // Must name the same schemes as the constructor, or one would stay registered after the
        // catcher is gone.
        for (const char* scheme : {"http", "https", "ftp", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    // Looked up by the name given to setUrlHandler, so renaming it or making it a plain method
    // would break the catching.
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

QStringList labelTexts(const QWidget* view)
{
    QStringList out;
    for (const QLabel* label : view->findChildren<QLabel*>())
        out.append(label->text());
    return out;
}

// Finds the link whose text is exactly the title, or null when there is none, so check the result
// before using it.
LinkButton* link(const QWidget* view, const QString& title)
{
    for (LinkButton* b : view->findChildren<LinkButton*>()) {
        if (b->text() == title)
            return b;
    }
    return nullptr;
}

// Saving doesn't create missing folders, so the folder is made first.
void saveShot(QWidget* window, const QString& name)
{
    QDir().mkpath(binaryDir() + QStringLiteral("/screenshots"));
    window->grab().save(binaryDir() + QStringLiteral("/screenshots/") + name);
}

} // namespace

// Only a string under CFBundleShortVersionString counts. A missing key, an integer or input that
// is no property list at all each give 1.0.
TEST(AboutView, VersionFromTheBundleOr10)
{
    struct Case {
        const char* what;
        QByteArray plist;
        const char* version;
    };
    const Case cases[] = {
        {"short version string", R"(<plist version="1.0"><dict>
            <key>CFBundleShortVersionString</key><string>2.3.1-beta</string></dict></plist>)",
         "2.3.1-beta"},
        {"no such key", R"(<plist version="1.0"><dict>
            <key>CFBundleIdentifier</key><string>com.brimlo.app</string></dict></plist>)",
         "1.0"},
        {"not text", R"(<plist version="1.0"><dict>
            <key>CFBundleShortVersionString</key><integer>2</integer></dict></plist>)",
         "1.0"},
        {"no dictionary at all", "not a property list", "1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AboutView::versionText(parseInfoPlist(c.plist)), QString::fromLatin1(c.version));
    }
    // The second row reads "Brimlo " and exactly that text.
    AboutView view(QStringLiteral("2.3.1-beta"), QImage());
    EXPECT_TRUE(labelTexts(&view).contains(QStringLiteral("Brimlo 2.3.1-beta")));
}

TEST(AboutView, LinksAndLogoOpenTheirAddressesInTheBrowser)
{
    // Created before the view, so the handlers are in place for every click and outlast the view.
    AddressCatcher browser;
    AboutView view(QStringLiteral("1.0"), QImage());
    view.show();
    struct Case {
        const char* title;
        const char* address;
    };
    const Case cases[] = {
        {"GitHub", BuildSettings::productRepositoryURL},
        {"Ko-fi", BuildSettings::donationURL},
        {BuildSettings::makerSiteLabel, BuildSettings::makerSiteURL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        LinkButton* button = link(&view, QString::fromUtf8(c.title));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        // Emptied before each click, so the comparison below proves that one click opened exactly
        // one address.
        browser.opened.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QString::fromUtf8(c.address))});

        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.title));
        // The address is the accessible description, so a screen reader can tell where the link
        // leads before it is pressed.
        EXPECT_EQ(a->text(QAccessible::Description), QString::fromUtf8(c.address));
    }

    auto* logo = view.findChild<LogoButton*>();
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->cursor().shape(), Qt::PointingHandCursor);
    browser.opened.clear();
    QTest::mouseClick(logo, Qt::LeftButton);
    // The logo leads to the same address as the link to the maker's site.
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QString::fromUtf8(BuildSettings::makerSiteURL))});
    EXPECT_EQ(QAccessible::queryAccessibleInterface(logo)->text(QAccessible::Name), QStringLiteral("Harrowfen"));
}

TEST(AboutView, OnlyWebAddressesAreHandedToTheBrowser)
{
    AddressCatcher browser;
    for (const char* text : {"", "not an address", "harrowfen.com", "ftp://example.com/x", "file:///etc/passwd",
                             "https://", "https://exa mple.com"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(openWebAddress(QString::fromUtf8(text)));
    }
    // The false results alone wouldn't show that nothing was opened; the empty list does, for the
    // schemes caught here.
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_TRUE(openWebAddress(QStringLiteral("http://example.com/a?b=c")));
    EXPECT_EQ(browser.opened.size(), 1);
}

TEST(AboutView, LogoImageFromTheBundleOrTheWord)
{
    // The build puts the logo into the application folder.
    const QImage logo = bundleImage(QStringLiteral("harrowfen"), bundleDir());
    // Ends the test if the build left out the logo, since the view with an image below would have
    // none to show.
    ASSERT_FALSE(logo.isNull());
    EXPECT_TRUE(bundleImage(QStringLiteral("harrowfen"), QStringLiteral("/nonexistent")).isNull());

    AboutView withImage(QStringLiteral("1.0"), logo);
    EXPECT_TRUE(withImage.findChild<LogoButton*>()->showsImage());
    EXPECT_EQ(withImage.findChild<LogoButton*>()->size(), QSize(240, 110));
    saveShot(&withImage, QStringLiteral("about-window.png"));

    // A null image makes the button show the word instead of a picture.
    AboutView withWord(QStringLiteral("1.0"), QImage());
    EXPECT_FALSE(withWord.findChild<LogoButton*>()->showsImage());
    EXPECT_EQ(withWord.findChild<LogoButton*>()->text(), QStringLiteral("HARROWFEN"));
    saveShot(&withWord, QStringLiteral("about-window-text-logo.png"));
}

TEST(AboutView, DescriptionNamesThePlatformItRunsOn)
{
    const QString description = productDescription();
    EXPECT_TRUE(description.startsWith(QStringLiteral("Brimlo is a native Linux system monitor")));
    EXPECT_FALSE(description.contains(QStringLiteral("macOS")));
    EXPECT_FALSE(description.contains(QStringLiteral("Apple")));

    AboutView view(QStringLiteral("1.0"), QImage());
    bool found = false;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        // The label is found by its accessible name, which must equal the whole description and
        // not just contain it.
        if (QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name) == description) {
            found = true;
            EXPECT_EQ(label->width(), 420);
        }
    }
    EXPECT_TRUE(found);
    // Brimlo's own server does the work here: no credit for an outside tool it does not run.
    EXPECT_EQ(view.findChildren<LinkButton*>().size(), 3);
    for (const QString& text : labelTexts(&view))
        EXPECT_FALSE(text.contains(QStringLiteral("macmon")) || text.contains(QStringLiteral("quellmar")))
            << text.toStdString();
}

TEST(AboutWindowHelper, OneWindowKeptForTheProcess)
{
    // Asking for the window doesn't create it; only open() does. An earlier test in the same
    // process that opened it would break this line.
    EXPECT_EQ(AboutWindowHelper::window(), nullptr);
    AboutWindowHelper::open();
    QWidget* window = AboutWindowHelper::window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("About Brimlo"));
    EXPECT_EQ(window->size(), QSize(500, 370));
    // Equal minimum and maximum sizes mean the user can't resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);

    // A second open only brings it forward, where the user left it.
    const QPoint place = window->pos() + QPoint(21, 9);
    // Moved away from where it first appeared, so a second open that placed it anew would be
    // noticed.
    window->move(place);
    AboutWindowHelper::open();
    EXPECT_EQ(AboutWindowHelper::window(), window);
    EXPECT_EQ(window->pos(), place);

    // Closing only hides the window. The same object comes back on the next open, still at the
    // place the user chose.
    window->close();
    EXPECT_FALSE(window->isVisible());
    AboutWindowHelper::open();
    EXPECT_EQ(AboutWindowHelper::window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), place);
}

#include "AboutTest.moc"
