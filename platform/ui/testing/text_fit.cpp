/*
 * Measures a control's text with the widget's own font and compares it with the room the widget's
 * style leaves for it. TextOverflow picks the measuring function by the Qt class behind the
 * control, and ItemOverflow repeats the drop-down list's measurement for each distinct text. Both
 * build on Exceeds, whose empty string means that the text fits. Nothing is changed in the
 * widgets, so the answers hold for their present size, font and text.
 */
#include "platform/ui/testing/text_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>

#include <sstream>

#include "platform/ui/wnd.h"

namespace ui_testing {

namespace {

// Equal sizes fit: 90 in 90 gives an empty string, 91 in 90 gives "wide 91 px in 90 px".
std::string Exceeds(int needed, int given, const char* what) {
    std::ostringstream text;
    if (needed > given)
        text << what << " " << needed << " px in " << given << " px";
    return text.str();
}

std::string LabelOverflow(const QLabel& label) {
    if (label.text().isEmpty())
        return {};
    const QFontMetrics metrics = label.fontMetrics();
    const QRect space = label.contentsRect();
    // The height of 100000 leaves the text free to grow downwards, so only the width makes it
    // wrap.
    const QRect needed = metrics.boundingRect(QRect(0, 0, space.width(), 100000),
                                              label.wordWrap() ? Qt::TextWordWrap : 0, label.text());
    const std::string wide = Exceeds(needed.width(), space.width(), "wide");
    // The lines it takes, each as high as the font and the leading between them.
    const int lines = std::max(1, needed.height() / metrics.lineSpacing());
    // No leading follows the last line: 3 lines with a spacing of 20 and a leading of 2 need 60 -
    // 2 = 58 pixels.
    const int high = lines * metrics.lineSpacing() - metrics.leading();
    return wide.empty() ? Exceeds(high, space.height(), "high") : wide;
}

std::string GroupOverflow(QGroupBox& group) {
    if (group.title().isEmpty())
        return {};
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = group.alignment();
    const QRect title =
        group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
    // QRect::right() is the last column inside, hence the + 1. The title's indent counts too: one
    // 100 wide starting at 8 needs 108 pixels of the group's width.
    return Exceeds(title.right() + 1, group.width(), "wide");
}

std::string ButtonOverflow(QAbstractButton& button) {
    if (button.text().isEmpty())
        return {};
    // text() returns a copy, so the replacement leaves the caption itself alone. An escaped "&&"
    // is drawn as one "&" and must be measured as one.
    const QString shown = button.text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = shown;
    // Check boxes and radio buttons have contents rectangles of their own, which leave out the
    // indicator beside the caption.
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(&button) != nullptr)
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(&button) != nullptr)
        contents = QStyle::SE_RadioButtonContents;
    const QRect space = button.style()->subElementRect(contents, &option, &button);
    const QFontMetrics metrics = button.fontMetrics();
    const std::string wide = Exceeds(metrics.horizontalAdvance(shown), space.width(), "wide");
    // The height is held against the whole button, not against the contents rectangle used for the
    // width.
    return wide.empty() ? Exceeds(metrics.height(), button.height(), "high") : wide;
}

std::string EditOverflow(const QLineEdit& edit) {
    // With another echo mode the characters on the screen are not those of text(), so measuring
    // them would mean nothing.
    if (edit.text().isEmpty() || edit.echoMode() != QLineEdit::Normal)
        return {};
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    // Without a frame the width must be zero, or the style would take a border off the field that
    // is not drawn.
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QRect field = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
                            .marginsRemoved(edit.textMargins());
    // The line edit keeps a margin of two pixels each side within its field.
    const int room = field.width() - 4;
    // A field 90 wide has room for 86, so a text of 88 pixels is reported as "wide 88 px in 86
    // px".
    return Exceeds(edit.fontMetrics().horizontalAdvance(edit.text()), room, "wide");
}

// The text as the closed box would show it, chosen or not.
std::string ComboOverflow(const QComboBox& box, const QString& text) {
    if (text.isEmpty())
        return {};
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.currentText = text;
    // The edit field leaves out the arrow, so the room is less than the box's width.
    const QRect field =
        box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
    return Exceeds(box.fontMetrics().horizontalAdvance(text), field.width(), "wide");
}

} // namespace

std::string TextOverflow(CWnd& control) {
    QWidget* widget = control.Widget();
    if (widget == nullptr)
        return {};
    if (auto* label = qobject_cast<QLabel*>(widget))
        return LabelOverflow(*label);
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return GroupOverflow(*group);
    // Push buttons, check boxes and radio buttons all come here; ButtonOverflow tells them apart.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return ButtonOverflow(*button);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return EditOverflow(*edit);
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return ComboOverflow(*box, box->currentText());
    return {};
}

std::string ItemOverflow(CWnd& control) {
    const auto* box = qobject_cast<QComboBox*>(control.Widget());
    if (box == nullptr)
        return TextOverflow(control);
    // The text shown (an editable list's may be none of its items) and every item.
    QStringList texts{box->currentText()};
    // The current text is usually an item as well; skipping known texts reports each one once.
    for (int i = 0; i < box->count(); ++i)
        if (!texts.contains(box->itemText(i)))
            texts.push_back(box->itemText(i));
    std::string found;
    for (const QString& text : texts)
        if (const std::string overflow = ComboOverflow(*box, text); !overflow.empty())
            found += (found.empty() ? "\"" : ", \"") + text.toStdString() + "\" " + overflow;
    return found;
}

} // namespace ui_testing
