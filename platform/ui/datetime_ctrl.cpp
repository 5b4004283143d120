/*
 * Shows and edits a date or a time of day in a QDateTimeEdit, whose format follows the window
 * style. MakeWidget creates that widget; the other methods reach it through Picker inside RunOnGui
 * and first test that it exists.
 */
#include "platform/ui/datetime_ctrl.h"

#include "platform/ui/gui_thread.h"
#include "platform/ui/qt_text.h"

#include <QDateTimeEdit>

using namespace platform::ui;

namespace {

QDateTimeEdit* Picker(const CWnd& window) {
    // The cast holds because MakeWidget makes a QDateTimeEdit.
    return static_cast<QDateTimeEdit*>(window.Widget());
}

} // namespace

QWidget* CDateTimeCtrl::MakeWidget(QWidget* parent) {
    auto* picker = new QDateTimeEdit(parent);
    // DTS_TIMEFORMAT (9) contains the DTS_UPDOWN bit (1), so the whole mask is compared: style 1
    // alone stays a date with arrows, while style 9 is a time and has arrows too.
    const bool timeOfDay = (GetStyle() & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
    picker->setDisplayFormat(timeOfDay ? QStringLiteral("HH:mm:ss") : QStringLiteral("MM/dd/yyyy"));
    picker->setButtonSymbols((GetStyle() & DTS_UPDOWN) != 0 ? QAbstractSpinBox::UpDownArrows
                                                            : QAbstractSpinBox::NoButtons);
    picker->setFrame((GetStyle() & WS_BORDER) != 0);
    return picker;
}

BOOL CDateTimeCtrl::SetTime(const platform::SystemTime& time) {
    const QDateTime value(QDate(time.wYear, time.wMonth, time.wDay),
                          QTime(time.wHour, time.wMinute, time.wSecond));
    // isValid rejects dates and times that do not exist, such as 30 February or hour 24.
    if (!value.isValid() || time.wYear < 1752 || time.wYear > 9999 || Widget() == nullptr)
        return FALSE;
    RunOnGui([&] { Picker(*this)->setDateTime(value); });
    return TRUE;
}

DWORD CDateTimeCtrl::GetTime(platform::SystemTime& time) const {
    QDateTime value;
    if (Widget() != nullptr)
        RunOnGui([&] { value = Picker(*this)->dateTime(); });
    time = platform::SystemTime{};
    time.wYear = static_cast<WORD>(value.date().year());
    time.wMonth = static_cast<WORD>(value.date().month());
    time.wDay = static_cast<WORD>(value.date().day());
    time.wHour = static_cast<WORD>(value.time().hour());
    time.wMinute = static_cast<WORD>(value.time().minute());
    time.wSecond = static_cast<WORD>(value.time().second());
    return GDT_VALID;
}

CString CDateTimeCtrl::QueryText() const {
    CString text;
    if (Widget() != nullptr)
        RunOnGui([&] { text = FromQString(Picker(*this)->text()); });
    return text;
}
