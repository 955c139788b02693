#pragma once

#include <functional>

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "qel_export.h"

namespace common {

struct MethodCall
{
    QString method;
    QVariant arguments;
};

// The reply to a method call: a value, an error with code and message, or
// "not implemented" when nobody handles the method.
struct QEL_EXPORT MethodResult
{
    enum class Kind {
        success,
        error,
        notImplemented
    };

    Kind kind = Kind::notImplemented;
    QVariant value;
    QString code;
    QString message;
    QVariant details;

    [[nodiscard]] static MethodResult success(QVariant value = {});
    [[nodiscard]] static MethodResult error(QString code, QString message = {}, QVariant details = {});
    [[nodiscard]] static MethodResult notImplemented();

    [[nodiscard]] bool isSuccess() const { return kind == Kind::success; }
    [[nodiscard]] bool isError() const { return kind == Kind::error; }
    [[nodiscard]] bool isNotImplemented() const { return kind == Kind::notImplemented; }
};

// Sends the reply of one call. It may be called from any thread, once; the
// caller always receives the reply on the main thread. A reply callback that
// is dropped without being called answers with the error "no-reply".
using ReplyCallback = std::function<void(MethodResult)>;
using MethodCallHandler = std::function<void(const MethodCall &, ReplyCallback)>;
using AsyncMethodCallHandler = std::function<QCoro::Task<MethodResult>(MethodCall)>;

// Routes calls between the two sides of a named channel within the process.
class QEL_EXPORT BinaryMessenger final : public QObject, public common::ProcessInstance<BinaryMessenger>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BinaryMessenger)

public:
    BinaryMessenger() = default;
    ~BinaryMessenger() override = default;

    // Nothing installed: the process ends naming the binary messenger.
    [[nodiscard]] static BinaryMessenger &fallbackInstance();

    // An empty handler removes the channel's handler.
    void setHandler(const QString &channel, MethodCallHandler handler);
    [[nodiscard]] bool hasHandler(const QString &channel) const;
    [[nodiscard]] QCoro::Task<MethodResult> send(QString channel, MethodCall call);

private:
    QHash<QString, MethodCallHandler> _handlers;
};

class QEL_EXPORT MethodChannel
{
public:
    explicit MethodChannel(QString name, BinaryMessenger *messenger = nullptr);

    [[nodiscard]] const QString &name() const { return _name; }

    [[nodiscard]] QCoro::Task<MethodResult> invokeMethod(const QString &method, QVariant arguments = {}) const;
    void setMethodCallHandler(MethodCallHandler handler) const;
    void setAsyncMethodCallHandler(AsyncMethodCallHandler handler) const;

private:
    [[nodiscard]] BinaryMessenger &_messenger() const;

    QString _name;
    BinaryMessenger *_explicitMessenger;
};

} // namespace common
