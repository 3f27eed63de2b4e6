#include "platform/widgets/Alert.h"
#include "support/TestPaths.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `answer` on the message box once it is up, from inside its modal loop.
void whenShown(std::function<void(QMessageBox*)> answer)
{
    QTimer::singleShot(0, [answer = std::move(answer)] {
        QMessageBox* box = nullptr;
        if (QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); },
                            5000))
            answer(box);
    });
}

QAbstractButton* buttonNamed(QMessageBox* box, const QString& name)
{
    for (QAbstractButton* button : box->buttons()) {
        if (QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name) == name)
            return button;
    }
    return nullptr;
}

} // namespace

// The desktop's message box shows the texts, names itself for screen readers, and
// reports the button by its place in the list: Return picks the first, Escape the last.
TEST(MessageBoxPresenter, ShowsTheAlertAndReportsTheChosenButton)
{
    const AlertContent alert{QStringLiteral("Brimlo 1.3.0 is Available"),
                             QStringLiteral("You have version 1.2.9. Would you like to download the update?"),
                             {QStringLiteral("Download"), QStringLiteral("Later")}};
    MessageBoxPresenter presenter;

    QString name;
    QString description;
    int buttons = 0;
    whenShown([&](QMessageBox* box) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        name = a->text(QAccessible::Name);
        description = a->text(QAccessible::Description);
        buttons = int(box->buttons().size());
        box->grab().save(binaryDir() + QStringLiteral("/update-available-alert.png"));
        if (QAbstractButton* later = buttonNamed(box, QStringLiteral("Later")))
            later->click();
    });
    EXPECT_EQ(presenter.runModal(alert), 1);
    EXPECT_EQ(name, alert.messageText);
    EXPECT_EQ(description, alert.informativeText);
    EXPECT_EQ(buttons, 2);

    whenShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(presenter.runModal(alert), 0);
    whenShown([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(presenter.runModal(alert), 1);
}

// The release feed is only served over HTTPS: a fresh install must have a TLS backend
// and the system's certificate authorities.
TEST(Tls, BackendAndCertificateAuthoritiesAreThere)
{
    EXPECT_TRUE(QSslSocket::supportsSsl()) << "no TLS backend; available: "
                                           << QSslSocket::availableBackends().join(u',').toStdString();
    EXPECT_FALSE(QSslSocket::activeBackend().isEmpty());
    EXPECT_FALSE(QSslConfiguration::systemCaCertificates().isEmpty());
}
