// Test support: the message a CMessageBoxDlg shows, as a person reads it. The box wraps a line that is
// wider than the screen allows, at a blank or, in a long file name, anywhere; a test that looks for a
// path or a sentence in the message must not depend on where the lines broke, which follows the
// length of the temporary folder's path among other things.
#pragma once

#include <QString>

#include "widgets/message_box_dlg.h"

namespace widget_test {

// The message field's text with the box's own wrapping undone: the lines of the message (LF between
// them) when the field shows them, only broken at other places. A field that shows anything else is
// returned as it is, so that the test comparing it fails and prints what the box showed.
inline QString ShownMessage(const CMessageBoxDlg& box) {
    const QString shown = box.MessageField()->text();
    QString message = NormaliseLineBreaks(box.Message());
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const auto withoutBlanks = [](const QString& text) {
        QString squeezed;
        for (const QChar c : text) {
            if (!c.isSpace()) {
                squeezed += c;
            }
        }
        return squeezed;
    };
    return withoutBlanks(shown) == withoutBlanks(message) ? message : shown;
}

}  // namespace widget_test
