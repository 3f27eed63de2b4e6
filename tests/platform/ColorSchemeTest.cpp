#include "views/dashboard/CardStyle.h"
#include "platform/session/ColorScheme.h"
#include "platform/widgets/DesktopPalette.h"
#include "platform/widgets/FocusRing.h"
#include "platform/widgets/TextStyle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// The name the stand-in serves under: the test bus may start the desktop's own portal
// where one is installed, so the stand-in keeps a name of its own.
// Tests run side by side on one bus: one name per process.
const QString kService = QStringLiteral("org.brimlo.test.PortalStandIn%1").arg(QCoreApplication::applicationPid());

// The desktop's settings portal, as much of it as the preference needs: a connection
// of its own to the test's private session bus.
class PortalStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // `withReadOne` false: a portal before version 2, which has only Read.
    PortalStandIn(QVariant value, bool withReadOne)
        : value_(std::move(value)), withReadOne_(withReadOne),
          name_(QStringLiteral("portal-stand-in-%1").arg(++instances_)),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_))
    {
        // Only members marked Q_SCRIPTABLE reach the bus, so change() and the call log stay local.
        // The object is registered before the service name, so whoever sees the name owned finds
        // the path already answering.
        EXPECT_TRUE(bus_.registerObject(ColorScheme::portalPath, this,
                                        QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals));
        EXPECT_TRUE(bus_.registerService(kService));
    }
    ~PortalStandIn() override
    {
        // The name goes first, so no caller finds it owned with nothing at the path. The
        // connection itself closes once bus_, the last reference to it, is destroyed too.
        bus_.unregisterService(kService);
        bus_.unregisterObject(ColorScheme::portalPath);
        QDBusConnection::disconnectFromBus(name_);
    }

    void change(const QString& nameSpace, const QString& key, const QVariant& value)
    {
        // Only the signal carries the new value. value_ stays as constructed, so a read after this
        // call still gets the old answer.
        Q_EMIT SettingChanged(nameSpace, key, QDBusVariant(value));
    }

    // Method names in order of arrival, logged before any error is sent, so a refused ReadOne
    // counts too.
    QStringList calls;

public Q_SLOTS:
    Q_SCRIPTABLE QDBusVariant ReadOne(const QString& nameSpace, const QString& key, const QDBusMessage& message)
    {
        calls << QStringLiteral("ReadOne");
        if (!withReadOne_) {
            // A delayed reply stops QtDBus from sending the slot's return value. The error sent by
            // hand is then the only answer, and the empty value returned below is discarded.
            message.setDelayedReply(true);
            bus_.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no ReadOne here")));
            return {};
        }
        return answer(nameSpace, key, message);
    }
    // Read wraps the value in one more variant.
    Q_SCRIPTABLE QDBusVariant Read(const QString& nameSpace, const QString& key, const QDBusMessage& message)
    {
        calls << QStringLiteral("Read");
        // For a stored 1u the caller gets a variant holding a variant holding 1, where ReadOne
        // gives a variant holding 1. When answer() has already sent an error, this wrapped value
        // is dropped as well.
        return QDBusVariant(QVariant::fromValue(answer(nameSpace, key, message)));
    }

Q_SIGNALS:
    Q_SCRIPTABLE void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QDBusVariant answer(const QString& nameSpace, const QString& key, const QDBusMessage& message)
    {
        // An invalid QVariant stands for a setting the portal does not have, and gets the same
        // error as a wrong namespace or key.
        if (nameSpace != ColorScheme::appearanceNamespace || key != ColorScheme::colorSchemeKey || !value_.isValid()) {
            message.setDelayedReply(true);
            bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                               QStringLiteral("Requested setting not found")));
            return {};
        }
        return QDBusVariant(value_);
    }

    static inline int instances_ = 0;
    QVariant value_;
    bool withReadOne_;
    QString name_;
    QDBusConnection bus_;
};

ColorScheme::Preference settled(ColorScheme& scheme)
{
    // The wait runs the event loop, which delivers the answer. On a timeout the test is marked
    // failed but goes on with whatever preference() holds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return scheme.isKnown(); }, 5000));
    return scheme.preference();
}

// WCAG's contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b)
{
    // Alpha is ignored here, so translucent colours must go through blended() first. Black on
    // white gives (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `over` drawn with its alpha onto the opaque `under`.
QColor blended(const QColor& over, const QColor& under)
{
    // Black at alpha 0.6 over white gives 0 * 0.6 + 1 * 0.4 = 0.4 in each channel. The result is
    // opaque, as contrast() needs.
    const double a = over.alphaF();
    const auto mix = [a](double o, double u) { return o * a + u * (1 - a); };
    return QColor::fromRgbF(static_cast<float>(mix(over.redF(), under.redF())),
                            static_cast<float>(mix(over.greenF(), under.greenF())),
                            static_cast<float>(mix(over.blueF(), under.blueF())));
}

} // namespace

TEST(ColorScheme, ReadsThePortalsPreferenceOrNoneWithoutOne)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    {
        ColorScheme scheme(QDBusConnection::sessionBus(), kService);
        EXPECT_EQ(settled(scheme), ColorScheme::Preference::None);
    }
    struct Case {
        const char* what;
        QVariant value;
        bool withReadOne;
        ColorScheme::Preference expected;
        QStringList calls;
    };
    using P = ColorScheme::Preference;
    const QStringList one = {QStringLiteral("ReadOne")};
    // Only an unknown method leads to a second call. A missing setting is a final answer, which is
    // why that case below expects ReadOne alone.
    const QStringList fallback = {QStringLiteral("ReadOne"), QStringLiteral("Read")};
    const QList<Case> cases = {
        {"prefers dark", QVariant::fromValue(1u), true, P::Dark, one},
        {"prefers light", QVariant::fromValue(2u), true, P::Light, one},
        {"no preference", QVariant::fromValue(0u), true, P::None, one},
        {"a value of a later version", QVariant::fromValue(7u), true, P::None, one},
        {"a text where a number belongs", QVariant(QStringLiteral("1")), true, P::None, one},
        {"no such setting", QVariant(), true, P::None, one},
        {"an older portal, dark", QVariant::fromValue(1u), false, P::Dark, fallback},
        {"an older portal, light", QVariant::fromValue(2u), false, P::Light, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made before the scheme, so the name has an owner when the read goes out, and destroyed
        // after it.
        PortalStandIn portal(c.value, c.withReadOne);
        ColorScheme scheme(QDBusConnection::sessionBus(), kService);
        QSignalSpy changed(&scheme, &ColorScheme::changed);
        EXPECT_EQ(settled(scheme), c.expected);
        EXPECT_EQ(portal.calls, c.calls);
        // The first answer is announced exactly once, even when it is None. The spy is attached
        // after the constructor, so the signal has to come later, from the event loop.
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed[0][0].value<ColorScheme::Preference>(), c.expected);
    }
}

TEST(ColorScheme, FollowsTheDesktopWhileRunning)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    PortalStandIn portal(QVariant::fromValue(2u), true);
    ColorScheme scheme(QDBusConnection::sessionBus(), kService);
    ASSERT_EQ(settled(scheme), ColorScheme::Preference::Light);
    // The subscription follows the read's answer and reaches the bus a moment later (Qt
    // sends it from its own thread): say the change until it is heard.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            portal.change(ColorScheme::appearanceNamespace, ColorScheme::colorSchemeKey, QVariant::fromValue(1u));
            return scheme.preference() == ColorScheme::Preference::Dark;
        },
        5000));
    // The loop above may have sent dark several times. The leftovers are let in before the spy
    // starts counting.
    QTest::qWait(50);
    QSignalSpy changed(&scheme, &ColorScheme::changed);

    // Other settings and the same value again are no change.
    portal.change(ColorScheme::appearanceNamespace, QStringLiteral("accent-color"), QVariant::fromValue(2u));
    portal.change(QStringLiteral("org.gnome.desktop.interface"), ColorScheme::colorSchemeKey, QVariant::fromValue(2u));
    portal.change(ColorScheme::appearanceNamespace, ColorScheme::colorSchemeKey, QVariant::fromValue(1u));
    // The one real change, sent last. Signals from one connection arrive in order, so once light
    // is heard the three before it have been handled, and a count of 1 shows they were ignored.
    portal.change(ColorScheme::appearanceNamespace, ColorScheme::colorSchemeKey, QVariant::fromValue(2u));
    ASSERT_TRUE(changed.wait(5000));
    // Leaves time for a surplus signal to turn up before the count.
    QTest::qWait(50);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(scheme.preference(), ColorScheme::Preference::Light);

    portal.change(ColorScheme::appearanceNamespace, ColorScheme::colorSchemeKey, QVariant::fromValue(0u));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(scheme.preference(), ColorScheme::Preference::None);
}

// Switched at run time, text already on screen takes the new palette's colours, and
// every text stays readable (WCAG AA, 4.5:1) on the window and on the cards.
TEST(DesktopPalette, TextStaysReadableInLightAndDark)
{
    QWidget window;
    auto* caption = new QLabel(QStringLiteral("Lower intervals use more CPU."), &window);
    // Styled once, before any switch, so the checks below show whether a label that already exists
    // follows the palette.
    TextStyle::makeSecondary(caption);
    window.show();
    const QPalette start = QApplication::palette();
    // Covers the switch in both directions, and dark a second time after light.
    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        DesktopPalette::apply(dark);
        const QPalette p = QApplication::palette();
        EXPECT_EQ(p.color(QPalette::Window).lightness() < 128, dark);
        const QColor background = p.color(QPalette::Window);
        const QColor card = cardBackground(p, 0);
        EXPECT_GE(contrast(p.color(QPalette::WindowText), background), 4.5);
        EXPECT_GE(contrast(blended(caption->palette().color(QPalette::WindowText), background), background), 4.5);
        EXPECT_GE(contrast(p.color(QPalette::WindowText), card), 4.5);
        EXPECT_GE(contrast(blended(secondaryText(p), card), card), 4.5);
        EXPECT_GE(contrast(focusRingColor(p), background), 3.0);
    }
    DesktopPalette::apply(false);
    // Going back to light must restore exactly the palette the program started with, with nothing
    // of dark left in it.
    EXPECT_EQ(QApplication::palette(), start);
}

#include "ColorSchemeTest.moc"
