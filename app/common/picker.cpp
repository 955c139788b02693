/*
 * Lets the user choose one file in the platform's panel and loads it whole into memory. The start
 * directory is resolved first, and a failure there only costs the suggestion, not the panel. A
 * cancelled panel ends without a result; a file that cannot be opened raises an Error that passes
 * through the awaited task to the caller.
 */
#include "picker.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/future_ext.h"

using namespace Qt::StringLiterals;

namespace common {

namespace { } // namespace

Picker::Picker(FileOpenPanel panel) : _panel(std::move(panel)) { }

LoadedFile Picker::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(u"Cannot read "_s + QFileInfo(path).fileName() + u": "_s + file.errorString());
    }
    LoadedFile picked;
    picked.bytes = file.readAll();
    picked.name = QFileInfo(path).fileName();
    picked.path = path;
    // Taken from the bytes read, not from the file's metadata, so that size and content agree.
    picked.size = picked.bytes.size();
    return picked;
}

namespace {

// The downloads directory, or the empty text (the panel's own choice) when
// there is none. Never fails.
QCoro::Task<QString> startDirectory()
{
    try {
        auto downloads = appPath().downloadDirPath();
        co_return co_await std::move(downloads);
    } catch (const Error &error) {
        commonPrint().log(u"file panel: "_s + error.message(), LogLevel::warning);
    }
    co_return QString();
}

} // namespace

QCoro::Task<std::optional<LoadedFile>> Picker::pickerFile() const
{
    auto directory = startDirectory();
    const QString start = co_await std::move(directory);
    auto open = _panel(start);
    const std::optional<QString> path = co_await std::move(open);
    if (!path) {
        co_return std::nullopt;
    }
    co_return load(*path);
}

Picker &Picker::fallbackInstance()
{
    common::missingProcessInstance("file picker");
}

} // namespace common
