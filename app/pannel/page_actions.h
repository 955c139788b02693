#pragma once

#include <QtCore/QString>

#include "pannel/page_seams.h"

// What a page model does through its seams once a wait has ended: each
// step happens only while the page is still shown.

namespace pannel {

// A message on the page's bar.
void showPageMessage(const PageSeams &seams, const QString &text, MessageTone tone = MessageTone::normal);
// Closes the page.
void closePage(const PageSeams &seams);
// Closes the page and says why on the window's status line, which outlives
// the page.
void closePageWithMessage(const PageSeams &seams, const QString &text);

} // namespace pannel
