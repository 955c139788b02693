#pragma once

#include <QtCore/QString>

#include "common/process_instance.h"
#include "qel_export.h"

namespace pannel {

// The system's clipboard and share sheet, as the account pages use them.
// Start-up installs the platform's one; tests install one that records.
class QEL_EXPORT ShareService : public common::ProcessInstance<ShareService>
{
public:
    virtual ~ShareService() = default;

    // Puts the text on the clipboard.
    virtual void copyText(const QString &text) = 0;
    // Hands the file (an image) and its text to the share sheet.
    virtual void shareFile(const QString &path, const QString &text) = 0;
    // Hands the text, with its subject, to the share sheet.
    virtual void shareText(const QString &text, const QString &subject) = 0;
    // Sharing puts the file or text on the clipboard (no share sheet
    // here): the page says so.
    [[nodiscard]] virtual bool sharesThroughClipboard() const { return false; }

    // Nothing installed: the process ends naming the share service.
    [[nodiscard]] static ShareService &fallbackInstance();
};

} // namespace pannel
