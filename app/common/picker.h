#pragma once

#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/process_instance.h"
#include "qel_export.h"

namespace common {

// A file the user picked, with its content.
struct LoadedFile
{
    QString name;
    QString path;
    qint64 size = 0;
    QByteArray bytes;
};

// The platform's file-open panel for one file: the chosen path, or none when
// the user cancelled.
using FileOpenPanel = std::function<QCoro::Task<std::optional<QString>>(QString startDirectory)>;

// Opens the file-open panel for a single file, starting in the downloads
// directory (where the panel likes when there is none), and loads the
// chosen file.
class QEL_EXPORT Picker : public common::ProcessInstance<Picker>
{
public:
    explicit Picker(FileOpenPanel panel);

    // The chosen file with its content, or none when the user cancelled.
    // A file that cannot be read fails with the reason.
    [[nodiscard]] QCoro::Task<std::optional<LoadedFile>> pickerFile() const;

    // Reads a picked file; fails with the reason.
    [[nodiscard]] static LoadedFile load(const QString &path);

    // Optional: callers read installedInstance(), which is null where there is none.
    [[nodiscard]] static Picker &fallbackInstance();

private:
    FileOpenPanel _panel;
};

} // namespace common
