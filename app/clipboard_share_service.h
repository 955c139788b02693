#pragma once

#include "pannel/share_service.h"

namespace app {

// Sharing on this desktop: there is no share sheet, so the image or the
// text goes to the clipboard and the page says so.
class ClipboardShareService final : public pannel::ShareService
{
public:
    void copyText(const QString &text) override;
    // The image of the file on the clipboard; the text is not kept.
    void shareFile(const QString &path, const QString &text) override;
    void shareText(const QString &text, const QString &subject) override;
    [[nodiscard]] bool sharesThroughClipboard() const override { return true; }
};

} // namespace app
