// A Qt Quick test program on the strict entry point whose tests break its
// rules on purpose; check_output.cmake runs it and reads what failed.
#include <QtCore/QObject>
#include <QtQml/QQmlEngine>

#include "quick_test_main.h"

// Sends messages from C++, as the code under test does.
class Messages : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE void critical(const QString &text) { qCritical("%s", qPrintable(text)); }
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        qmlRegisterSingletonInstance("Qel.TestSupport", 1, 0, "Messages", new Messages(engine));
    }

    void cleanupTestCase() { qWarning("a warning outside the test functions"); }
};

QEL_QUICK_TEST_MAIN(quick_test_check, Setup)

#include "quick_test_check.moc"
